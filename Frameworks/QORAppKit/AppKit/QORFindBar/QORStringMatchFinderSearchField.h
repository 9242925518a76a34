#pragma once

#include "AppKit/QORFindBar/QORStringMatchFinderSearchFieldCell.h"
#include "Interface/SearchField.h"

// The find bar's search field: a search field with a
// QORStringMatchFinderSearchFieldCell, whose status it reads and sets.
class QORStringMatchFinderSearchField : public platform::SearchField
{
    PLATFORM_OBJECT(QORStringMatchFinderSearchField, platform::SearchField)

public:
    QORStringMatchFinderSearchField() = default;
    explicit QORStringMatchFinderSearchField(const platform::Rect &frame)
        : platform::SearchField(frame)
    {
    }
    void init() override;

    std::shared_ptr<QORStringMatchFinderSearchFieldCell> statusCell() const;
    QString statusString() const;
    void setStatusString(const QString &status);
};
