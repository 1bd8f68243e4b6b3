/*
 * Loads OpenCC's conversion once and then judges texts in two steps. Converting the whole text
 * shows which positions change, and looking up each of those characters alone decides whether it
 * counts. The constructor keeps both the converter and its dictionary for this.
 */
#include "Support/SimplifiedChineseCheck.h"

#include <opencc/Config.hpp>
#include <opencc/Conversion.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/Dict.hpp>
#include <opencc/DictEntry.hpp>
#include <opencc/Exception.hpp>

#include <QList>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

struct SimplifiedChineseCheck::Data {
    opencc::ConverterPtr converter;
    opencc::DictPtr dictionary; // the conversion's dictionaries: phrases, then characters
};

SimplifiedChineseCheck::SimplifiedChineseCheck() : d(std::make_unique<Data>())
{
    try {
        opencc::Config config;
        d->converter = config.NewFromFile("s2t.json");
        const auto conversions = d->converter->GetConversionChain()->GetConversions();
        if (conversions.empty())
            throw std::runtime_error("OpenCC's s2t.json has no conversion");
        // Later lookups use only the first conversion of the chain.
        d->dictionary = conversions.front()->GetDict();
    } catch (const opencc::Exception& error) {
        throw std::runtime_error(std::string("OpenCC cannot load s2t.json: ") + error.what());
    }
}

// Defaulted here because `unique_ptr` needs the complete Data type to destroy it.
SimplifiedChineseCheck::~SimplifiedChineseCheck() = default;

QString SimplifiedChineseCheck::simplifiedCharacters(const QString& text) const
{
    const QString converted = QString::fromStdString(d->converter->Convert(text.toStdString()));
    if (converted == text)
        return {};
    // Code points keep positions comparable, as a character beyond U+FFFF counts once.
    const QList<uint> before = text.toUcs4();
    const QList<uint> after = converted.toUcs4();
    QList<uint> found;
    for (qsizetype i = 0; i < before.size(); ++i) {
        // The conversion maps character to character; should lengths ever differ, every
        // character is looked at on its own.
        if (before.size() == after.size() && before[i] == after[i])
            continue;
        const char32_t c = before[i];
        const std::string utf8 = QString::fromUcs4(&c, 1).toStdString();
        const auto entry = d->dictionary->Match(utf8);
        if (entry.IsNull())
            continue;
        const std::vector<std::string> forms = entry.Get()->Values();
        // 国 has the single form 國, so it is reported; 台 lists itself among its forms and is not.
        // The `contains` test keeps repeated characters out.
        if (std::find(forms.begin(), forms.end(), utf8) == forms.end() && !found.contains(before[i]))
            found.append(before[i]);
    }
    QString result;
    for (uint c : found) {
        const char32_t code = c;
        result += QString::fromUcs4(&code, 1);
    }
    return result;
}
