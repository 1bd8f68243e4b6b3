#pragma once

#include <QList>
#include <QString>

#include <exception>

// One painted stroke. Points are fractions of the photo's width and height (origin top left);
// the width is a fraction of the photo's longer side.
struct SmartEraseStroke {
    struct Point {
        double x = 0;
        double y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    QList<Point> points;
    double width = 0;
    bool isEraser = false;
    friend bool operator==(const SmartEraseStroke&, const SmartEraseStroke&) = default;
};

// The painting of one photo: the committed strokes in painting order, and the redo stack (its
// last stroke is the one undone most recently). Only `strokes` ever reach a raster.
struct SmartEraseMask {
    QList<SmartEraseStroke> strokes;
    QList<SmartEraseStroke> undoneStrokes;

    // A finished stroke with at least one point is appended; a new stroke empties the redo stack.
    void commit(const SmartEraseStroke& stroke);
    void undo();
    void redo();
    // Both stacks emptied; cannot be undone.
    void clear();

    friend bool operator==(const SmartEraseMask&, const SmartEraseMask&) = default;
};

// The failures of the erase tool, each with one fixed text.
class SmartEraseError : public std::exception {
public:
    enum class Case {
        emptyMask,
        invalidMask,
        insufficientDiskSpace,
        invalidModelChecksum,
        modelDownloadRequiresConfirmation,
        modelUnavailable,
    };

    explicit SmartEraseError(Case c) : m_case(c) {}
    Case errorCase() const { return m_case; }
    // The fixed Chinese text, which is also its key in the string tables.
    QString sourceText() const;
    // The text in the reader's language.
    QString errorDescription() const;
    const char* what() const noexcept override;

    friend bool operator==(const SmartEraseError& a, const SmartEraseError& b) { return a.m_case == b.m_case; }

private:
    Case m_case;
    mutable QByteArray m_what;
};
