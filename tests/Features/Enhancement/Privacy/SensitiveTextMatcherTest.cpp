#include "Features/Enhancement/Privacy/SensitiveTextMatcher.h"

#include "Features/Enhancement/Privacy/PrivacyRedactionService.h"
#include "Platform/Vision/TextRecognizer.h"

#include <gtest/gtest.h>

// Lines as the recogniser returns them from screenshots: what a person would cover, and what
// looks like it but is no phone, identity, card number, e-mail address or amount.
TEST(SensitiveTextMatcher, CoversMisreadYuanSignsGroupedNumbersAndSparesLookalikes)
{
    const struct {
        const char* line;
        bool sensitive;
    } cases[] = {
        // Money: the yuan signs as read, misread (Y, #, 半) or lost, and amounts in 元, RMB or CNY.
        {"房租 ¥3,280.50 已付", true},
        {"房租 Y3,280.50 已付", true},
        {"房租Y 3,280.50已付", true},
        {"房租 半3,280.50已付", true},
        {"实付款#128.00", true},
        {"房租3,280.50已付", true},
        {"Total Y1,058", true},
        {"金额 3280.50元", true},
        {"转账 200 元", true},
        {"预算 3.5万元", true},
        {"RMB 3,280.50", true},
        {"CNY1200", true},
        {"fee 1,200.00 CNY", true},
        {"Rent 3280RMB", true},
        // Numbers in groups of single spaces, hyphens or the dashes a hyphen is read as.
        {"手机 +86 139 0000 1111", true},
        {"电话 139-0000-1111", true},
        {"Tel 138 1234 5678", true},
        {"139－0000－1111", true},
        {"139–0000–1111", true},
        {"Card 6222 0000 1111 2222", true},
        {"卡号 6222-0000-1111-2222", true},
        {"6222 0000 1111 2222 333", true},
        {"身份证 110105 19491231 002X", true},
        {"ID 110105-1949-1231-0021", true},
        {"６２２２ ００００ １１１１ ２２２２", true},
        // Dots, slashes, brackets and their full-width and middle-dot forms.
        {"Tel 139.1234.5678", true},
        {"卡号 6222.0212.3456.7890", true},
        {"+86.139.1234.5678", true},
        {"(139) 1234 5678", true},
        {"+86 (139) 1234-5678", true},
        {"（１３９）１２３４　５６７８", true},
        {"１３９．１２３４．５６７８", true},
        {"139·1234·5678", true},
        {"6222/0212/3456/7890", true},
        {"139／1234／5678", true},
        {"call 139.1234.5678 on 2024.05.06", true},
        // Lookalikes.
        {"code 4321", false},
        {"room 23 floor 5", false},
        {"版本 V2.4.1 已更新", false},
        {"Version 10.2.13", false},
        {"IP 192.168.1.10", false},
        {"2024-05-06 13:45:10", false},
        {"有效期 2024-05-06 2025-05-05", false}, // two dates are no card number
        {"2024/05/06 2025/05/05", false},
        {"12:30 - 13:45", false},
        {"Y9000P 笔记本", false},
        {"Issue #128", false},
        {"体重 62.50 kg", false},
        {"播放 12,345 次", false},
        {"2024元旦快乐", false},
        {"共18元素", false},
        {"Order 1380013  8000", false},  // two blanks keep the numbers apart
        {"Order 1380013 - 8000", false}, // and so does a spaced dash
        {"12  15  18  22  25  30", false},
        {"page 1-2 of 9", false},
        {"IP 172.16.100.101", false}, // an address: 11 digits beginning with 1 if joined
        {"172.16.100.101 10.0.0.1", false},
        {"余额 13.800.138.000", false},   // thousands
        {"v1.2.3456.7890", false},        // a version
        {"日期 06/05/2024 13:45", false}, // a date year last
        {"2024.05.06 2025.05.05", false},
        {"05.06.2024 13.800.138", false},
        {"容量 128 256 512 1024 GB", false},      // 12825651210… if joined
        {"分辨率 1920 1080 3840 2160 px", false}, // 16 digits if joined
        {"139.1234.5678 mAh", false},
        {"步数 1380 0138 000 次", false},
        {"(1) 2 (3)", false},
        {"比例 1/2/3", false},
        {"18.5 19.25 17.5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrivacyRedactionService::isSensitive(QString::fromUtf8(c.line)), c.sensitive) << c.line;
}

TEST(SensitiveTextMatcher, JoinsDigitGroupsAcrossOneSeparatorOnly)
{
    const struct {
        const char* line;
        const char* joined;
    } cases[] = {
        {"+86 139 0000 1111", "+8613900001111"},
        {"6222-0000-1111-2222", "6222000011112222"},
        {"110105\t19491231 002X", "11010519491231002X"},
        {"12  34", "12  34"},
        {"12 - 34", "12 - 34"},
        {"2024-05-06 2025-05-05", "2024-05-062025-05-05"},
        {"call 139 0000 1111 or 2024-05-06", "call 13900001111 or 2024-05-06"},
        {"a 1 b", "a 1 b"},
        {"139.1234.5678", "13912345678"},
        {"(139) 1234-5678", "13912345678"},
        {"+86 （139）1234", "+861391234"},
        {"6222／0212／3456／7890", "6222021234567890"},
        {"192.168.100.200 1", "192.168.100.2001"},
        {"06/05/2024 2024/05/06", "06/05/20242024/05/06"},
        {"1 2 3 GB", "1 2 3 GB"},
        {"5%", "5%"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SensitiveTextMatcher::joiningDigitGroups(QString::fromUtf8(c.line)), QString::fromUtf8(c.joined))
            << c.line;
}

// The recogniser writes every gap as one space: a table row whose columns stand far apart reads
// like a card number in groups; the words' boxes tell them apart.
TEST(SensitiveTextMatcher, WideGapsBetweenWordsKeepNumbersApart)
{
    const QSize picture(1000, 200);
    const auto lineOf = [&](const QStringList& words, double gapPixels) {
        RecognizedTextLine line;
        line.text = words.join(QLatin1Char(' '));
        double x = 10;
        for (const QString& word : words) {
            const double w = 20.0 * word.size();
            line.words.append({word, QRectF(x / 1000, 50.0 / 200, w / 1000, 30.0 / 200)});
            x += w + gapPixels;
        }
        return line;
    };
    const QStringList row{QStringLiteral("2023"), QStringLiteral("1500"), QStringLiteral("2400"),
                          QStringLiteral("3100")};
    EXPECT_TRUE(SensitiveTextMatcher::matches(lineOf(row, 10), picture));  // a blank: one number
    EXPECT_FALSE(SensitiveTextMatcher::matches(lineOf(row, 90), picture)); // columns
    EXPECT_EQ(SensitiveTextMatcher::spacedText(lineOf(row, 90), picture), QStringLiteral("2023  1500  2400  3100"));
    // Without words (a recogniser that gives none), the line's text is searched.
    RecognizedTextLine plain;
    plain.text = QStringLiteral("Tel 139 0000 1111");
    EXPECT_TRUE(SensitiveTextMatcher::matches(plain, picture));
}
