/*
 * Builds the line that tells why an item stayed, preferring the outcome's own text, then the
 * failure's message, then a general text.
 */
#include "Core/Models/JunkCleanResult.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"

namespace {
// The reason told for each outcome that has its own; the others tell the failure's message.
constexpr EnumText<JunkRemovalOutcome> junkFailureKeys[] = {
    {JunkRemovalOutcome::missing, u"junk.failure.missing"},
    {JunkRemovalOutcome::changedType, u"junk.failure.changed"},
    {JunkRemovalOutcome::outsideScanRoot, u"junk.failure.outside"},
    {JunkRemovalOutcome::refusedByGuard, u"junk.failure.guard"},
};
} // namespace

QString JunkCleanResult::failureLine(const JunkCleanResult::Failure& failure)
{
    const QString key = EnumTexts::text(junkFailureKeys, failure.outcome);
    QString reason = key.isEmpty() ? QString() : AppLocalization::string(key);
    // Reached by outcomes without a row, such as failed, and by a key whose text is empty. A
    // failed item with the message "Permission denied" shows just that as its reason.
    if (reason.isEmpty())
        reason = failure.message.isEmpty() ? AppLocalization::string(QStringLiteral("junk.failure.failed"))
                                           : failure.message;
    return AppLocalization::format(QStringLiteral("junk.failure.line.format"), {failure.path, reason});
}
