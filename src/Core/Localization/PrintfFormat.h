#pragma once

#include <QLocale>
#include <QString>
#include <QVariantList>

// printf-style formatting as the string tables use it: %@ and %s (any value as text),
// %d %i %u %ld %lld %lu %llu %zd (integers), %f %e %g with width and precision (decimal
// separator of the locale), %x %X %o, %c, %%, positional forms such as %1$@, and the flags
// "-", "0", "+" and " ". A conversion without an argument is left as written, and so is one
// whose position, width or precision is above 4096 (or whose position is 0).
namespace PrintfFormat {
QString format(const QString& pattern, const QVariantList& arguments, const QLocale& locale);
}
