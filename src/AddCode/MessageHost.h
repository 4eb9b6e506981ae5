#pragma once
// What the message dialog needs of the main window.
#include "DateForms.h"

#include <QString>

class MessageHost {
public:
    virtual ~MessageHost() = default;
    virtual const qd::DateForms &forms() const = 0;
    // The number of records in the raw list.
    virtual int messageCount() const = 0;
    // Appends the record (insLine -1) or replaces raw line insLine and writes
    // the message file. Throws QuilldayError; after a failure the raw list and
    // its count are what the file still holds, so the same store can be tried
    // again without doubling the message.
    virtual void storeMessage(int insLine, const QString &record) = 0;
    // Reloads the message file and refreshes the calendar panel.
    virtual void reloadMessages() = 0;
    virtual void showMainWindow() = 0;
};
