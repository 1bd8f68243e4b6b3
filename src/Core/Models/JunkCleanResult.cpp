#include "Core/Models/JunkCleanResult.h"

#include "Core/Localization/AppLocalization.h"

QString JunkCleanResult::failureLine(const JunkCleanResult::Failure& failure)
{
    QString reason;
    switch (failure.outcome) {
    case JunkRemovalOutcome::missing:
        reason = AppLocalization::string(QStringLiteral("junk.failure.missing"));
        break;
    case JunkRemovalOutcome::changedType:
        reason = AppLocalization::string(QStringLiteral("junk.failure.changed"));
        break;
    case JunkRemovalOutcome::outsideScanRoot:
        reason = AppLocalization::string(QStringLiteral("junk.failure.outside"));
        break;
    case JunkRemovalOutcome::refusedByGuard:
        reason = AppLocalization::string(QStringLiteral("junk.failure.guard"));
        break;
    case JunkRemovalOutcome::failed:
    case JunkRemovalOutcome::removed:
        break;
    }
    if (reason.isEmpty())
        reason = failure.message.isEmpty() ? AppLocalization::string(QStringLiteral("junk.failure.failed"))
                                           : failure.message;
    return AppLocalization::format(QStringLiteral("junk.failure.line.format"), {failure.path, reason});
}
