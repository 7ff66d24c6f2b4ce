#pragma once

#include <juce_core/juce_core.h>

#include <windows.h>

// A screen reader's view of a window: its UI Automation tree read through the system's own client
// functions in uiautomationcore.dll (UiaNodeFromHandle, UiaNavigate, UiaGetPropertyValue,
// UiaGetPatternProvider and the pattern calls), never through the provider objects themselves.
//
// Every report carries "unsupported": each client call that the system does not implement, once, as
// "CALL: OUTCOME" (E_NOTIMPL; "not implemented (Wine stub)" for a function that Wine exports only as a stub,
// whose call would otherwise end the process, and for which Wine still prints "Call from ... to unimplemented
// function ..., aborting" while the probe carries on; or "not exported"), and "failed": each call that failed
// otherwise, with its HRESULT. The first are gaps of the system's UI Automation, the second faults to look
// into, most likely the provider's.
namespace uiaclient
{
// The plug-in's own window inside the host's: the child window whose class the plug-in's module
// registered (nullptr if there is none).
HWND findPluginWindow (HWND hostWindow, const juce::String& pluginModuleName);

// {"elements": [{depth, name, controlType, fullDescription, value, toggleState, rangeValue, isSelected,
//  patterns, text}], "unsupported": [...], "failed": [...]}: the window's element at depth 0 and everything
// under it in tree order. A field is present only where the element answered it: value is the Value
// pattern's text, toggleState the Toggle pattern's (0 off, 1 on), text the whole text of the Text pattern,
// patterns whether the element offers each of Invoke, Toggle, SelectionItem, Value, RangeValue and Text.
juce::var readTree (HWND window);

// Invokes the Invoke pattern of the first element with the name ({"done": true} once it returned S_OK).
juce::var invoke (HWND window, const juce::String& name);

// Sets the value of the first element with the name through its RangeValue pattern.
juce::var setRangeValue (HWND window, const juce::String& name, double value);
} // namespace uiaclient
