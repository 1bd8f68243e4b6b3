/*
 * Converts between plain text and Qt's mnemonic notation, in which a doubled ampersand stands for
 * a visible one.
 */
#include "Shared/Components/ButtonText.h"

QString ButtonText::escaped(const QString& text)
{
    QString result = text;
    result.replace(u'&', QStringLiteral("&&"));
    return result;
}

QString ButtonText::shown(const QString& buttonText)
{
    QString result;
    result.reserve(buttonText.size());
    for (qsizetype i = 0; i < buttonText.size(); ++i) {
        const QChar c = buttonText.at(i);
        if (c != u'&') {
            // The pair yields one ampersand and the extra step skips its partner, so "&&&&" gives
            // "&&". A lone one, even at the very end, matches neither branch and vanishes.
            result.append(c);
        } else if (i + 1 < buttonText.size() && buttonText.at(i + 1) == u'&') {
            result.append(c);
            ++i;
        }
    }
    return result;
}
