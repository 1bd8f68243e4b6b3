/*
 * Covers when a review is asked for and what a feedback mail link contains. The review tests drive
 * a counter kept in the settings and collect the versions the service's signal reports. Service,
 * settings and application information are shared by the whole process, so the fixture resets the
 * two settings keys before and after each test. The mail tests replace the application information
 * with fixed values, build the body and the link, and take the link apart again.
 */
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/AppInformation.h"
#include "Core/Services/SettingsStore.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

class ReviewRequestServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings().remove(ReviewRequestService::processCountKey);
        settings().remove(ReviewRequestService::lastReviewVersionKey);
        useVersion(QStringLiteral("2.0"));
        // Asked at the time of an attempt, so a test can change m_active between runs. The
        // function refers to the fixture and must be taken out again in TearDown.
        ReviewRequestService::setActiveWindowCheck([this] { return m_active; });
        // The service outlives the fixture and the lambda has no receiver object that would end
        // the connection, so the handle is kept for disconnecting.
        m_connection = QObject::connect(&ReviewRequestService::shared(), &ReviewRequestService::reviewRequested,
                                        [this](const QString& version) { m_requests << version; });
    }
    void TearDown() override
    {
        QObject::disconnect(m_connection);
        ReviewRequestService::setActiveWindowCheck({});
        settings().remove(ReviewRequestService::processCountKey);
        settings().remove(ReviewRequestService::lastReviewVersionKey);
    }

    static SettingsStore& settings() { return SettingsStore::shared(); }
    static void useVersion(const QString& version)
    {
        auto info = std::make_unique<FixedAppInformation>();
        info->fixedVersion = version;
        // The service is handed a new object and does not see later edits to an old one, so
        // changing the version means calling this again.
        AppInformation::setCurrent(std::move(info));
    }
    static void run(int times)
    {
        for (int i = 0; i < times; ++i)
            ReviewRequestService::shared().recordSuccessfulProcessing();
    }
    static qint64 count() { return settings().integer(ReviewRequestService::processCountKey); }
    static QString lastVersion() { return settings().string(ReviewRequestService::lastReviewVersionKey); }

    bool m_active = true;
    QStringList m_requests;
    QMetaObject::Connection m_connection;
};

// Four runs only count. The fifth makes an attempt, which reports the version, stores it and sets
// the count to 0. Ten more runs contain two further attempts, both silent because the stored
// version equals the current one, until the version becomes 2.1.
TEST_F(ReviewRequestServiceTest, EveryFifthRunAttemptsOncePerVersionAndAlwaysResets)
{
    run(4);
    EXPECT_EQ(count(), 4);
    EXPECT_TRUE(m_requests.isEmpty());

    run(1);
    EXPECT_EQ(m_requests, QStringList{QStringLiteral("2.0")});
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(lastVersion(), u"2.0");

    // Same version: the count keeps cycling, nothing more is requested.
    run(10);
    EXPECT_EQ(m_requests.size(), 1);
    EXPECT_EQ(count(), 0);

    useVersion(QStringLiteral("2.1"));
    run(5);
    EXPECT_EQ(m_requests, (QStringList{QStringLiteral("2.0"), QStringLiteral("2.1")}));
    EXPECT_EQ(lastVersion(), u"2.1");
}

TEST_F(ReviewRequestServiceTest, CountSurvivesInTheSettings)
{
    // Written directly, as if four runs had happened before a restart; one more must reach five,
    // so the count has to be taken from the settings.
    settings().setInteger(ReviewRequestService::processCountKey, 4);
    run(1);
    EXPECT_EQ(m_requests.size(), 1);
    EXPECT_EQ(count(), 0);
}

TEST_F(ReviewRequestServiceTest, MissingVersionWithNothingStoredNeverPrompts)
{
    useVersion(QString());
    // Three full cycles. An empty version equals the empty text read for a missing key, so no
    // attempt reports anything or creates the key, yet the count still returns to 0.
    run(15);
    EXPECT_TRUE(m_requests.isEmpty());
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(settings().contains(ReviewRequestService::lastReviewVersionKey));
}

// An attempt without a window uses up the five runs but not the version, so the next five ask for
// 2.0 again.
TEST_F(ReviewRequestServiceTest, WithoutAnActiveWindowTheVersionStaysUnrecordedAndIsRetried)
{
    m_active = false;
    run(5);
    EXPECT_TRUE(m_requests.isEmpty());
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(lastVersion(), QString());

    m_active = true;
    run(5);
    EXPECT_EQ(m_requests, QStringList{QStringLiteral("2.0")});
}

// ---- Feedback mail ----

struct MailCase {
    const char* name;
    QString version;
    QString os;
};

class FeedbackMailTest : public ::testing::TestWithParam<MailCase> {};

// The body is compared up to the device model, which depends on the machine; of that part only its
// presence and its single line are checked.
TEST_P(FeedbackMailTest, LinkCarriesExactlyTheSubjectAndBody)
{
    const MailCase& c = GetParam();
    auto info = std::make_unique<FixedAppInformation>();
    info->fixedVersion = c.version;
    info->fixedOsDescription = c.os;
    AppInformation::setCurrent(std::move(info));

    const QString body = FeedbackService::feedbackMailBody();
    // An empty version is shown as a placeholder, and the version appears twice, once in brackets.
    const QString shownVersion = c.version.isEmpty() ? QStringLiteral("未知") : c.version;
    const QString expectedStart = QStringLiteral("\n\n——————— 请在上方填写你的反馈 ———————\n"
                                                 "[以下信息由 App 自动填写，方便我们排查问题，感谢你的配合！]\n"
                                                 "App 版本：")
                                  + shownVersion + QStringLiteral(" (") + shownVersion + QStringLiteral(")\n系统版本：")
                                  + c.os + QStringLiteral("\n设备型号：");
    ASSERT_TRUE(body.startsWith(expectedStart)) << body.toStdString();
    const QString model = body.mid(expectedStart.size());
    EXPECT_FALSE(model.isEmpty());
    EXPECT_FALSE(model.contains(u'\n'));

    const QUrl url = FeedbackService::feedbackMailURL();
    ASSERT_TRUE(url.isValid()) << url.errorString().toStdString();
    EXPECT_EQ(url.scheme(), u"mailto");
    EXPECT_EQ(url.path(), u"support@tolvane.app");
    EXPECT_FALSE(url.hasFragment());
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    // An unescaped & in the system text would split the body and give a third item, and a # would
    // end the query early as a fragment.
    ASSERT_EQ(items.size(), 2) << url.toEncoded().toStdString();
    EXPECT_EQ(items[0].first, u"subject");
    EXPECT_EQ(items[0].second, u"Tolvane 反馈 / 问题报告");
    EXPECT_EQ(items[1].first, u"body");
    EXPECT_EQ(items[1].second, body);

    // What the mail program receives: only the field separator is a raw delimiter.
    const QByteArray encoded = url.toEncoded();
    // Two fields need one & between them, an = in each and one ? before them; more would mean a
    // character of the text went out unescaped.
    EXPECT_EQ(encoded.count('&'), 1);
    EXPECT_EQ(encoded.count('='), 2);
    EXPECT_EQ(encoded.count('?'), 1);
    // A raw + matters because many programs decode it as a space.
    for (char raw : {'#', '+', ' ', '\n'})
        EXPECT_FALSE(encoded.contains(raw)) << raw;
}

// The names become part of the test names, where GoogleTest allows no spaces or punctuation. The
// second case puts delimiters, a percent sign and a line break into the text; the third uses
// characters outside ASCII and no version.
INSTANTIATE_TEST_SUITE_P(
    Bodies, FeedbackMailTest,
    ::testing::Values(MailCase{"Plain", QStringLiteral("0.1.0"), QStringLiteral("Debian GNU/Linux 12 (bookworm)")},
                      MailCase{"QueryCharacters", QStringLiteral("1.0+build"),
                               QStringLiteral("x &x=1+2#? 100% a/b;c\r\nnext line")},
                      MailCase{"NoVersion", QString(), QStringLiteral("系统 中文 テスト 🙂")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
