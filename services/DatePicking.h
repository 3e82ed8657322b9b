#pragma once

#include <QString>

// What the services know of the date picker window: it is preset from a date text, shown
// modally, and read after an accepted pick.
class DatePicking
{
public:
    virtual ~DatePicking() = default;
    // Shows the date that the text names (a complete or shorter valid solar date); a text that
    // names no date it can show leaves the date it shows.
    virtual void setDateText(const QString& text) = 0;
    // Shows the picker modally; true when the user accepted a date.
    virtual bool pick() = 0;
    // The date accepted last, complete; empty until a pick is accepted.
    virtual QString pickedDate() const = 0;
};
