#pragma once
// What the message dialog needs of the main window.
#include "DateForms.h"

#include <QString>

class MessageHost {
public:
    virtual ~MessageHost() = default;
    virtual const qd::DateForms &forms() const = 0;
    // Appends the record (insLine -1) or replaces raw line insLine, saves the
    // message file, reloads it and refreshes the calendar panel. Throws
    // QuilldayError; after a failure the lists hold what the file holds.
    virtual void storeMessage(int insLine, const QString &record) = 0;
    virtual void showMainWindow() = 0;
};
