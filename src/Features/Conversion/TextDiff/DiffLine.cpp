#include "Features/Conversion/TextDiff/DiffLine.h"

#include "Core/Models/RawValue.h"

QString DiffLineTypes::rawValue(DiffLineType type)
{
    switch (type) {
    case DiffLineType::Unchanged:
        return QStringLiteral("unchanged");
    case DiffLineType::Added:
        return QStringLiteral("added");
    case DiffLineType::Deleted:
        return QStringLiteral("deleted");
    }
    return {};
}

std::optional<DiffLineType> DiffLineTypes::fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), &DiffLineTypes::rawValue, raw);
}

const QList<DiffLineType>& DiffLineTypes::allCases()
{
    static const QList<DiffLineType> cases{DiffLineType::Unchanged, DiffLineType::Added, DiffLineType::Deleted};
    return cases;
}
