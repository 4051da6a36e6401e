#pragma once

#include <QString>

// What a refresh window reads from the main window, at the moment it needs it: the
// account boxes and the training-channel option. Nothing is cached or written back.
class MainForm {
public:
    virtual ~MainForm() = default;
    virtual QString userText() const = 0;
    virtual QString passwordText() const = 0;
    virtual bool trainingChannelChecked() const = 0;
};
