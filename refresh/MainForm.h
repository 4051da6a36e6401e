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
    // True while the stored password cannot be opened yet (its key is out of reach) and
    // the user has typed none: a login now would go out with an empty password.
    virtual bool passwordWithheld() const { return false; }
    // While withheld: whether the stored password cannot be opened at all as things are
    // (no key of ours in the keyring, another key, another version's form), not only for
    // now.
    virtual bool passwordUnreadable() const { return false; }
};
