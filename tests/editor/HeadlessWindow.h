#pragma once

// A desktop window with no display behind it, holding the editor as a host's window holds a plug-in's. The
// framework serves accessibility only to components in a window, and keyboard focus and keys go through
// the window's peer; this peer stands in for the platform's, so a screen reader's queries and the user's
// keys reach the editor headless, through the framework's own paths.
#include <juce_gui_basics/juce_gui_basics.h>

namespace editor::test
{
class HeadlessWindow : public juce::Component
{
public:
    explicit HeadlessWindow (juce::Component& content)
    {
        addAndMakeVisible (content);
        setSize (content.getWidth(), content.getHeight());
        addToDesktop (0);
        setVisible (true);
    }

    ~HeadlessWindow() override
    {
        removeFromDesktop();
        removeAllChildren();
    }

    // The window follows the editor's size, as a host's window does.
    void childBoundsChanged (juce::Component* child) override
    {
        setSize (child->getWidth(), child->getHeight());
    }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override
    {
        return new Peer (*this, styleFlags);
    }

    // A key as the user types it into the focused window.
    bool press (const juce::KeyPress& key) { return getPeer()->handleKeyPress (key); }

    // What a screen reader starts from: the window's own element.
    juce::AccessibilityHandler& root() { return *getAccessibilityHandler(); }

private:
    class Peer : public juce::ComponentPeer
    {
    public:
        Peer (Component& window, int styleFlags) : ComponentPeer (window, styleFlags) {}

        void* getNativeHandle() const override { return const_cast<Peer*> (this); }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> p) override
        {
            return p + bounds.getPosition().toFloat();
        }
        juce::Point<float> globalToLocal (juce::Point<float> p) override
        {
            return p - bounds.getPosition().toFloat();
        }
        using ComponentPeer::globalToLocal;
        using ComponentPeer::localToGlobal;
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> p, bool) const override
        {
            return bounds.withZeroOrigin().contains (p);
        }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return true; }
        void toFront (bool) override {}
        void toBehind (ComponentPeer*) override {}
        bool isFocused() const override { return true; }
        void grabFocus() override {}
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
        void repaint (const juce::Rectangle<int>&) override {}
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return {"Software Renderer"}; }

    private:
        juce::Rectangle<int> bounds;
    };
};
} // namespace editor::test
