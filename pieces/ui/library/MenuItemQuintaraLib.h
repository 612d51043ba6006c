#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The library menu's row for the online store: the store library's logo in the interface
    language, brighter while highlighted. A press calls onPress (which opens the store's
    download window) without picking a menu item. */
class MenuItemQuintaraLib : public juce::PopupMenu::CustomComponent
{
public:
    explicit MenuItemQuintaraLib (std::function<void()> onPress);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** The logo's resource name for a highlight state and a language. */
    static const char* logoName (bool highlighted, int language) noexcept;

private:
    std::function<void()> onPress;
};
