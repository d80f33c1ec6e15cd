#pragma once

#include "platform/shell/MenuModel.h"
#include "services/MenuName.h"

#include <array>

// The application's one menu bar, built once and shared by the application and every window.
class MainMenuBar : public platform::MenuModel {
    Q_OBJECT
public:
    // The shared instance; the first call builds the tree.
    static MainMenuBar* instance();

    // The item of that name anywhere in the tree; every name of MenuName has its item.
    platform::MenuItem* Item(MenuName name) const { return items_[static_cast<size_t>(name)]; }

    // The exclusive group of the fourteen fixed resolutions.
    static constexpr int kResolutionGroup = 1;

private:
    MainMenuBar();
    void Untitled0(); // File
    void Untitled1(); // Edit
    void Untitled2(); // View
    void Untitled3(); // Tools
    void Untitled4(); // Window
    void Untitled5(); // Help

    // Creates an item, sets its name, caption and shortcut, and appends it to parent.
    platform::MenuItem* add(platform::MenuItem* parent, MenuName name, const QString& caption,
                            const QString& shortcut = QString(),
                            platform::MenuItem::Kind kind = platform::MenuItem::Kind::Plain);

    std::array<platform::MenuItem*, kMenuNameCount> items_{};
};
