#pragma once

#include "platform/shell/MenuItem.h"

// The application's one menu bar, built once and shared by the application and every window.
class MainMenuBar : public platform::MenuModel {
    Q_OBJECT
public:
    // The shared instance; the first call builds the tree.
    static MainMenuBar* instance();

    // Item by name anywhere in the tree (a top-level menu is also found with child()).
    platform::MenuItem* Item(const QString& name) const { return find(name); }

private:
    MainMenuBar();
    void Untitled0(); // File
    void Untitled1(); // Edit
    void Untitled2(); // View
    void Untitled3(); // Tools
    void Untitled4(); // Window
    void Untitled5(); // Help

    // Creates an item, sets its name, caption and shortcut, and appends it to parent.
    platform::MenuItem* add(platform::MenuItem* parent, const QString& name, const QString& caption,
                            const QString& shortcut = QString(),
                            platform::MenuItem::Kind kind = platform::MenuItem::Kind::Plain);
};
