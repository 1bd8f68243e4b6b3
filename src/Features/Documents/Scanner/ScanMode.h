#pragma once

// What the document detector looks for.
enum class ScanMode {
    // One whole sheet.
    document,
    // One page of an open book; a two-page spread is split at its fold.
    page,
};
