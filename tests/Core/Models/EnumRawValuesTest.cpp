#include "Core/Localization/AppLanguage.h"
#include "Core/Models/AppInterfaceTextSize.h"
#include "Core/Services/ImageEncodingOptions.h"

#include <gtest/gtest.h>

namespace {
// Every case's stored text reads back as that case, and the cases come in the table's order.
template <typename Names>
void expectRoundTrip()
{
    const auto& cases = Names::allCases();
    ASSERT_EQ(cases.size(), qsizetype(std::size(Names::rawValues)));
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases.at(i), Names::rawValues[i].value);
        const QString raw = Names::rawValue(cases.at(i));
        EXPECT_FALSE(raw.isEmpty());
        EXPECT_EQ(Names::fromRawValue(raw), cases.at(i)) << raw.toStdString();
    }
}
} // namespace

TEST(EnumRawValues, EveryCaseRoundTrips)
{
    expectRoundTrip<AppLanguages>();
    expectRoundTrip<AppInterfaceTextSizes>();
    expectRoundTrip<CompressionLevels>();
    expectRoundTrip<ImageOutputFormats>();
}

TEST(EnumRawValues, TextsMatchExactlyAndUnknownValuesReadAsTheirFallback)
{
    EXPECT_EQ(CompressionLevels::fromRawValue(u"standard"), CompressionLevel::Standard);
    EXPECT_EQ(CompressionLevels::fromRawValue(u"Standard"), std::nullopt);
    EXPECT_EQ(CompressionLevels::fromRawValue(u"standard "), std::nullopt);
    EXPECT_EQ(CompressionLevels::fromRawValue(u""), std::nullopt);

    // A value cast from a number outside the enumeration: empty without a fallback, else the fallback's text.
    EXPECT_EQ(CompressionLevels::rawValue(static_cast<CompressionLevel>(42)), QString());
    EXPECT_EQ(AppLanguages::rawValue(static_cast<AppLanguage>(42)), QStringLiteral("system"));
    EXPECT_EQ(AppInterfaceTextSizes::rawValue(static_cast<AppInterfaceTextSize>(-1)), QStringLiteral("standard"));
}
