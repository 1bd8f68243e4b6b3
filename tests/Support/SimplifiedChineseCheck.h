#pragma once

#include <QString>

#include <memory>

// Finds the characters of a text that only Simplified Chinese uses, with OpenCC's
// Simplified-to-Traditional conversion ("s2t.json"): a text that the conversion leaves alone
// is fine; where it changes a character, that character counts only when OpenCC does not
// also list it as its own Traditional form (台, 了, 里 and 干 are correct in both scripts, so
// "這台電腦" and "了解" pass). The phrase-level "s2twp" conversion is not used: it also swaps
// Taiwanese words ("項目" → "專案", "查看" → "檢視") and would flag correct Traditional text.
class SimplifiedChineseCheck {
public:
    // Throws std::runtime_error when OpenCC or its data cannot be loaded.
    SimplifiedChineseCheck();
    ~SimplifiedChineseCheck();

    // The Simplified-only characters of `text`, each once, in order of appearance.
    QString simplifiedCharacters(const QString& text) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};
