/*
 * Reads a window's UI Automation tree, or works one named element in it, through client functions
 * looked up at run time in uiautomationcore.dll. A request makes one Client, turns the window
 * handle into a root node and walks from there by first child and next sibling. The calls go
 * through Client::call, which sorts a failure into a gap of the system or a fault and lets the
 * walk go on. The client owns the nodes until it is destroyed, while pattern objects and text
 * ranges are given back as soon as they are used. The collected failures are added to the report
 * last.
 */
#include "UiaClient.h"

#include <ole2.h>
#include <oleauto.h>
// Not <uiautomation.h>: its uiautomationcoreapi.h does not compile as C++ (a parameter named "new").
#include <uiautomationclient.h>
#include <uiautomationcore.h>

#include <optional>
#include <utility>
#include <vector>

namespace uiaclient
{
namespace
{
// The client functions' handles and arguments, as the Windows SDK's uiautomationcoreapi.h declares them.
DECLARE_HANDLE (HUIANODE);
DECLARE_HANDLE (HUIAPATTERNOBJECT);
DECLARE_HANDLE (HUIATEXTRANGE);

// HRESULT is a signed 32-bit type and these codes have the top bit set, so the cast makes them
// negative, which is what FAILED tests for.
constexpr HRESULT elementNotEnabled = (HRESULT) 0x80040200;
constexpr HRESULT elementNotAvailable = (HRESULT) 0x80040201;
constexpr HRESULT notSupportedError = (HRESULT) 0x80040204;
constexpr HRESULT invalidOperation = (HRESULT) 0x80131509;
constexpr HRESULT timeout = (HRESULT) 0x80131505;

// Passed by address into the system library, so the order and size of the fields are a binary
// interface and must stay as they are.
struct Condition
{
    int type; // ConditionType_True: 0
};

// Shares the binary layout rule of Condition. The pointers are borrowed: what they point to must
// live until the call that takes the request returns. A null array goes with a count of 0.
struct CacheRequest
{
    Condition* viewCondition;
    int scope; // TreeScope_Element: 1
    PROPERTYID* properties;
    int propertyCount;
    PATTERNID* patterns;
    int patternCount;
    int elementMode; // AutomationElementMode_Full: 1
};

// Control types that MinGW's uiautomationclient.h lacks.
constexpr int editControl = 50004;
constexpr int textControl = 50020;
constexpr int documentControl = 50030;

// Plain int values for the type, scope and elementMode fields above, which hold their enumerations
// as int.
constexpr int everyElement = 0;
constexpr int elementAlone = 1;
constexpr int fullElement = 1;

// The functions are looked up by name: MinGW has no import library for uiautomationcore.dll.
struct Api
{
    // Must stay the first data member: members are initialised in the order of their declaration,
    // and the function pointers below read this handle through lookUp. The library is not freed,
    // so the pointers stay valid for the life of the process.
    HMODULE module = LoadLibraryW (L"uiautomationcore.dll");

    // Gives nullptr both when the library did not load and when it lacks the export. Client::call
    // tests for that before it runs anything, so a missing function becomes a line in the report
    // instead of a jump to address 0.
    template <typename Function> Function lookUp (const char* name) const
    {
        return module == nullptr
                   ? nullptr
                   : reinterpret_cast<Function> (reinterpret_cast<void*> (GetProcAddress (module, name)));
    }

    using NodeFromHandle = HRESULT (WINAPI*) (HWND, HUIANODE*);
    using NodeRelease = BOOL (WINAPI*) (HUIANODE);
    using Navigate = HRESULT (WINAPI*) (HUIANODE, int, Condition*, CacheRequest*, SAFEARRAY**, BSTR*);
    using NodeFromVariant = HRESULT (WINAPI*) (VARIANT*, HUIANODE*);
    using GetPropertyValue = HRESULT (WINAPI*) (HUIANODE, PROPERTYID, VARIANT*);
    using GetReservedValue = HRESULT (WINAPI*) (IUnknown**);
    using GetPatternProvider = HRESULT (WINAPI*) (HUIANODE, PATTERNID, HUIAPATTERNOBJECT*);
    using PatternRelease = BOOL (WINAPI*) (HUIAPATTERNOBJECT);
    using Invoke = HRESULT (WINAPI*) (HUIAPATTERNOBJECT);
    using SetRangeValue = HRESULT (WINAPI*) (HUIAPATTERNOBJECT, double);
    using DocumentRange = HRESULT (WINAPI*) (HUIAPATTERNOBJECT, HUIATEXTRANGE*);
    using RangeText = HRESULT (WINAPI*) (HUIATEXTRANGE, int, BSTR*);
    using TextRangeRelease = BOOL (WINAPI*) (HUIATEXTRANGE);

    NodeFromHandle nodeFromHandle = lookUp<NodeFromHandle> ("UiaNodeFromHandle");
    NodeRelease nodeRelease = lookUp<NodeRelease> ("UiaNodeRelease");
    Navigate navigate = lookUp<Navigate> ("UiaNavigate");
    NodeFromVariant nodeFromVariant = lookUp<NodeFromVariant> ("UiaHUiaNodeFromVariant");
    GetPropertyValue getPropertyValue = lookUp<GetPropertyValue> ("UiaGetPropertyValue");
    GetReservedValue getReservedNotSupportedValue =
        lookUp<GetReservedValue> ("UiaGetReservedNotSupportedValue");
    GetPatternProvider getPatternProvider = lookUp<GetPatternProvider> ("UiaGetPatternProvider");
    PatternRelease patternRelease = lookUp<PatternRelease> ("UiaPatternRelease");
    Invoke invokePattern = lookUp<Invoke> ("InvokePattern_Invoke");
    SetRangeValue setRangeValue = lookUp<SetRangeValue> ("RangeValuePattern_SetValue");
    DocumentRange documentRange = lookUp<DocumentRange> ("TextPattern_get_DocumentRange");
    RangeText rangeText = lookUp<RangeText> ("TextRange_GetText");
    TextRangeRelease textRangeRelease = lookUp<TextRangeRelease> ("UiaTextRangeRelease");
};

const Api& api()
{
    // A local static, so the library is loaded and searched once, on first use, and later requests
    // share the same table.
    static const Api functions;
    return functions;
}

// Wine exports some client functions as stubs that raise this exception instead of returning. The
// handler turns it back into a return from the guarded call, on the thread that made it.
constexpr DWORD wineStubException = 0x80000100;
// Where the guarded call running on this thread is to be resumed, or nullptr outside such a call.
// It is kept per thread because a jump can only go to a frame on the stack of the thread that
// makes it.
thread_local void** stubEscape = nullptr;

// Runs on the thread that raised the exception, ahead of the frame-based handlers. An exception
// with another code, or one raised while this thread is in no guarded call, is passed on
// untouched, so real crashes keep their usual course.
LONG CALLBACK leaveStub (EXCEPTION_POINTERS* exception)
{
    if (exception->ExceptionRecord->ExceptionCode != wineStubException || stubEscape == nullptr)
        return EXCEPTION_CONTINUE_SEARCH;
    // The builtin accepts no second argument but 1, and it does not return. Execution goes on at
    // __builtin_setjmp in callUnlessStub, which then yields 1.
    __builtin_longjmp (stubEscape, 1);
}

// Registers the handler once per process, however many calls are guarded: the static's initialiser
// runs the first time only. The argument 1 puts it at the front of the vectored handlers.
void watchForStubs()
{
    static const auto* handler = AddVectoredExceptionHandler (1, leaveStub);
    juce::ignoreUnused (handler);
}

// False when the call reached a Wine stub. Only the stub's own frames (system code, nothing of ours) are
// left behind by the jump.
template <typename Call> bool callUnlessStub (Call&& call)
{
    watchForStubs();
    // The compiler's builtin pair needs a buffer of five words, unlike the larger jmp_buf of the C
    // library's setjmp.
    void* escape[5];
    // Volatile, so that after the jump the value is read from the stack and not from a register
    // that the jump did not restore. Putting it back on both ways out lets one guarded call run
    // inside another.
    void** volatile outer = stubEscape;
    if (__builtin_setjmp (escape) != 0)
    {
        stubEscape = outer;
        return false;
    }
    // Set only after __builtin_setjmp has filled the buffer, since from here on the handler may
    // jump through it.
    stubEscape = escape;
    call();
    stubEscape = outer;
    return true;
}

// Gives the name and the code, or the code alone where the table has no name. E_FAIL becomes
// "E_FAIL (0x80004005)", while a failed library load with Windows error 126 becomes "0x8007007e".
juce::String hresultText (HRESULT result)
{
    static const std::pair<HRESULT, const char*> known[] = {
        {E_NOTIMPL, "E_NOTIMPL"},
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {E_POINTER, "E_POINTER"},
        {E_FAIL, "E_FAIL"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {E_UNEXPECTED, "E_UNEXPECTED"},
        {elementNotEnabled, "UIA_E_ELEMENTNOTENABLED"},
        {elementNotAvailable, "UIA_E_ELEMENTNOTAVAILABLE"},
        {notSupportedError, "UIA_E_NOTSUPPORTED"},
        {invalidOperation, "UIA_E_INVALIDOPERATION"},
        {timeout, "UIA_E_TIMEOUT"},
        {CO_E_NOTINITIALIZED, "CO_E_NOTINITIALIZED"},
        {RPC_E_WRONG_THREAD, "RPC_E_WRONG_THREAD"},
        {RPC_E_CANTCALLOUT_ININPUTSYNCCALL, "RPC_E_CANTCALLOUT_ININPUTSYNCCALL"},
        {RPC_E_DISCONNECTED, "RPC_E_DISCONNECTED"},
        {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
    };
    const auto code = "0x" + juce::String::toHexString ((int) result).paddedLeft ('0', 8);
    for (const auto& [value, name] : known)
        if (value == result)
            return juce::String (name) + " (" + code + ")";
    return code;
}

// The client calls of one request, and the failures they met.
class Client
{
public:
    // Fetches the system's marker object for "not supported" before a property is read, because
    // property() tells an unsupported property from a wrong answer by comparing with it. If the
    // library did not load, that one cause is noted here, and later calls find null pointers.
    Client()
    {
        if (api().module == nullptr)
            lacks ("LoadLibrary(uiautomationcore.dll)", hresultText (HRESULT_FROM_WIN32 (GetLastError())));
        else
            call ("UiaGetReservedNotSupportedValue", api().getReservedNotSupportedValue,
                  [&] { return api().getReservedNotSupportedValue (&notSupported); });
    }

    // Nodes are released here and not during the walk, so a handle returned by windowNode or
    // navigate may be used as long as the client lives, and must not be released by the caller.
    ~Client()
    {
        for (auto* node : nodes)
            call ("UiaNodeRelease", api().nodeRelease,
                  [&] { return api().nodeRelease (node) ? S_OK : E_FAIL; });
    }

    // Runs a client call through its function pointer; true when it succeeded. A failure is noted under
    // the call's name.
    template <typename Function, typename Call>
    bool call (const juce::String& name, Function function, Call&& run)
    {
        // The order of the tests decides the list an outcome goes to. A missing export, a stub and
        // E_NOTIMPL count as unsupported, and other failing codes count as failed. A success code
        // other than S_OK still gives true.
        if (function == nullptr)
            return lacks (name, "not exported by uiautomationcore.dll");

        HRESULT result = E_UNEXPECTED;
        if (!callUnlessStub ([&] { result = run(); }))
            return lacks (name, "not implemented (Wine stub)");
        if (result == E_NOTIMPL)
            return lacks (name, hresultText (result));
        if (FAILED (result))
            return fails (name, hresultText (result));
        return true;
    }

    // For functions that are linked normally and need no lookup, such as SafeArrayGetElement. The
    // address of the callable merely stands in for the function pointer, as it is never null and
    // so passes the first test.
    template <typename Call> bool call (const juce::String& name, Call&& run)
    {
        return call (name, &run, std::forward<Call> (run));
    }

    // Adds the calls that the system lacks and those that failed to a report.
    void addOutcomes (juce::var& report) const
    {
        // Both fields are set even when their lists are empty, so a reader of the report finds
        // them in every case. The report must already hold a DynamicObject.
        for (const auto& [field, calls] :
             {std::pair{"unsupported", &missing}, std::pair{"failed", &failures}})
        {
            juce::Array<juce::var> list;
            for (const auto& entry : *calls)
                list.add (entry);
            report.getDynamicObject()->setProperty (field, list);
        }
    }

    // Lets workPattern tell a clean "not found" from a search that may have missed the element
    // because a call failed.
    bool anyOutcome() const { return !missing.isEmpty() || !failures.isEmpty(); }

    // The starting point of a walk. With nullptr the reason is in the client's lists if the call
    // failed.
    HUIANODE windowNode (HWND window)
    {
        HUIANODE node = nullptr;
        if (!call ("UiaNodeFromHandle", api().nodeFromHandle,
                   [&] { return api().nodeFromHandle (window, &node); }))
            return nullptr;
        return keep (node);
    }

    // The next element in a direction (NavigateDirection), in the raw view; nullptr at the end.
    HUIANODE navigate (HUIANODE from, NavigateDirection direction)
    {
        // The same always-true condition serves as the view and as the search condition, so no
        // element is filtered out. Both structures live on this stack frame, which is enough
        // because they are needed only during the call.
        Condition all{everyElement};
        CacheRequest request{&all, elementAlone, nullptr, 0, nullptr, 0, fullElement};
        SAFEARRAY* found = nullptr;
        BSTR structure = nullptr;
        if (!call ("UiaNavigate", api().navigate,
                   [&] { return api().navigate (from, direction, &all, &request, &found, &structure); }))
            return nullptr;
        // The structure string is not used but belongs to the caller. A null array after a
        // successful call means there is no element in that direction, which is the normal end of
        // a row of siblings and is not noted as a failure.
        SysFreeString (structure);
        if (found == nullptr)
            return nullptr;

        // One row per element found: the element first, then the properties asked for (none here). The
        // copy taken out holds the reference that the node keeps.
        HUIANODE node = nullptr;
        // Row 0, column 0 of a two-dimensional array. As both indices are 0, the order in which
        // SafeArrayGetElement takes the dimensions makes no difference.
        LONG first[2] = {0, 0};
        VARIANT element;
        VariantInit (&element);
        if (call ("SafeArrayGetElement", [&] { return SafeArrayGetElement (found, first, &element); }))
            call ("UiaHUiaNodeFromVariant", api().nodeFromVariant,
                  [&] { return api().nodeFromVariant (&element, &node); });
        SafeArrayDestroy (found);
        return keep (node);
    }

    // A property's value: text, a number or a truth; nothing where the element does not support it or the
    // call failed.
    std::optional<juce::var> property (HUIANODE node, PROPERTYID id, const char* name)
    {
        VARIANT value;
        VariantInit (&value);
        if (!call (juce::String ("UiaGetPropertyValue(") + name + ")", api().getPropertyValue,
                   [&] { return api().getPropertyValue (node, id, &value); }))
            return {};

        std::optional<juce::var> result;
        switch (value.vt)
        {
        // The string is copied into a juce::String here, so the VariantClear below can free the
        // original.
        case VT_BSTR:
            result = juce::String (value.bstrVal);
            break;
        case VT_I4:
            result = (int) value.lVal;
            break;
        case VT_R8:
            result = value.dblVal;
            break;
        case VT_BOOL:
            // VARIANT_TRUE is -1, so the comparison turns it into a real bool and the report shows
            // true instead of a number.
            result = value.boolVal != VARIANT_FALSE;
            break;
        case VT_EMPTY:
            break;
        case VT_UNKNOWN:
            // The marker object means that the element does not support the property, which is an
            // ordinary absence. Another object is noted as a failure, and so is the marker itself
            // if the constructor could not fetch it, since then nothing can be recognised.
            if (value.punkVal != notSupported || notSupported == nullptr)
                fails (juce::String ("UiaGetPropertyValue(") + name + ")", "an object in place of a value");
            break;
        default:
            fails (juce::String ("UiaGetPropertyValue(") + name + ")",
                   "a value of variant type " + juce::String ((int) value.vt));
        }
        VariantClear (&value);
        return result;
    }

    // A pattern object of the element; nullptr where it has none or the call failed.
    HUIAPATTERNOBJECT pattern (HUIANODE node, PATTERNID id, const char* name)
    {
        // Stays nullptr both when the call fails and when it succeeds without a pattern; the
        // client's lists tell the two apart. Unlike nodes, the object is not kept by the client,
        // so the caller must hand it to release().
        HUIAPATTERNOBJECT found = nullptr;
        call (juce::String ("UiaGetPatternProvider(") + name + ")", api().getPatternProvider,
              [&] { return api().getPatternProvider (node, id, &found); });
        return found;
    }

    void release (HUIAPATTERNOBJECT pattern)
    {
        // The system function answers with a BOOL, which is mapped to an HRESULT so that call()
        // can judge it like the others.
        call ("UiaPatternRelease", api().patternRelease,
              [&] { return api().patternRelease (pattern) ? S_OK : E_FAIL; });
    }

    // The whole text of the element's Text pattern.
    std::optional<juce::String> text (HUIANODE node)
    {
        auto* textPattern = pattern (node, UIA_TextPatternId, "Text");
        if (textPattern == nullptr)
            return {};

        std::optional<juce::String> result;
        HUIATEXTRANGE range = nullptr;
        if (call ("TextPattern_get_DocumentRange", api().documentRange,
                  [&] { return api().documentRange (textPattern, &range); }) &&
            range != nullptr)
        {
            // The length -1 asks for the text without a limit. The range is released before the
            // pattern it came from, and both are released even when reading the text fails.
            BSTR text = nullptr;
            if (call ("TextRange_GetText", api().rangeText,
                      [&] { return api().rangeText (range, -1, &text); }))
                result = juce::String (text);
            SysFreeString (text);
            call ("UiaTextRangeRelease", api().textRangeRelease,
                  [&] { return api().textRangeRelease (range) ? S_OK : E_FAIL; });
        }
        release (textPattern);
        return result;
    }

    // A call the system does not implement: a gap of the system's UI Automation, not of the provider.
    bool lacks (const juce::String& callName, const juce::String& outcome)
    {
        missing.addIfNotAlreadyThere (callName + ": " + outcome);
        return false;
    }

    // A call that the system made and that failed or answered what it should not.
    bool fails (const juce::String& callName, const juce::String& outcome)
    {
        // Equal lines are stored once: a property that fails with the same code on 30 elements
        // gives one entry, not 30.
        failures.addIfNotAlreadyThere (callName + ": " + outcome);
        return false;
    }

private:
    // The one place where nodes enter the list that the destructor releases. Null is passed
    // through without being stored, so callers can return the result directly.
    HUIANODE keep (HUIANODE node)
    {
        if (node != nullptr)
            nodes.push_back (node);
        return node;
    }

    IUnknown* notSupported = nullptr;
    std::vector<HUIANODE> nodes;
    juce::StringArray missing, failures;
};

// The patterns a screen reader works controls through, by the properties that tell whether an element
// has them.
const std::pair<PROPERTYID, const char*> patternsAvailable[] = {
    {UIA_IsInvokePatternAvailablePropertyId, "Invoke"},
    {UIA_IsTogglePatternAvailablePropertyId, "Toggle"},
    {UIA_IsSelectionItemPatternAvailablePropertyId, "SelectionItem"},
    {UIA_IsValuePatternAvailablePropertyId, "Value"},
    {UIA_IsRangeValuePatternAvailablePropertyId, "RangeValue"},
    {UIA_IsTextPatternAvailablePropertyId, "Text"},
};

// More than any window of ours holds: a navigation that goes round in circles ends here.
constexpr size_t elementLimit = 400;

// Builds the report of one element without its children. A property that gives no value leaves its
// field out, and a failed call does not stop the ones after it.
juce::var describe (Client& client, HUIANODE node, int depth)
{
    auto element = juce::var (new juce::DynamicObject());
    auto* fields = element.getDynamicObject();
    fields->setProperty ("depth", depth);

    const std::tuple<PROPERTYID, const char*, const char*> properties[] = {
        {UIA_NamePropertyId, "Name", "name"},
        {UIA_ControlTypePropertyId, "ControlType", "controlType"},
        {UIA_FullDescriptionPropertyId, "FullDescription", "fullDescription"},
        {UIA_ValueValuePropertyId, "ValueValue", "value"},
        {UIA_ToggleToggleStatePropertyId, "ToggleToggleState", "toggleState"},
        {UIA_RangeValueValuePropertyId, "RangeValueValue", "rangeValue"},
        {UIA_SelectionItemIsSelectedPropertyId, "SelectionItemIsSelected", "isSelected"},
    };
    for (const auto& [id, callName, field] : properties)
        if (const auto value = client.property (node, id, callName))
            fields->setProperty (field, *value);

    // Only what the system answered: {"Invoke": true, "Value": false, ...}. Where it cannot tell whether the
    // element has the Text pattern, the pattern is asked for all the same on Text, Edit and Document
    // elements.
    auto patterns = juce::var (new juce::DynamicObject());
    std::optional<bool> hasText;
    for (const auto& [id, pattern] : patternsAvailable)
    {
        // The built name, such as "IsInvokePatternAvailable", is a temporary that lives to the end
        // of this statement. That is long enough, as property() uses the pointer only while it
        // runs.
        const auto available =
            client.property (node, id, (juce::String ("Is") + pattern + "PatternAvailable").toRawUTF8());
        if (!available.has_value())
            continue;
        patterns.getDynamicObject()->setProperty (pattern, (bool) *available);
        if (juce::String (pattern) == "Text")
            hasText = (bool) *available;
    }
    fields->setProperty ("patterns", patterns);

    // Reads back the field set above; if the element gave no control type, the empty value
    // converts to 0 and matches none of the three types. An answer about the Text pattern wins
    // over the type: false on an edit control (50004) skips the text, while no answer on it tries
    // the text.
    const int controlType = fields->getProperty ("controlType");
    if (hasText.value_or (controlType == textControl || controlType == editControl ||
                          controlType == documentControl))
        if (const auto text = client.text (node))
            fields->setProperty ("text", *text);
    return element;
}

// Adds the element before its children, so the list is in tree order and depth alone is enough to
// rebuild the tree. The list is shared by the whole recursion: a level is entered only while it
// holds fewer than 400 elements and adds one, so it ends at 400 at most.
void walk (Client& client, HUIANODE node, int depth, juce::Array<juce::var>& elements)
{
    elements.add (describe (client, node, depth));
    for (auto* child = client.navigate (node, NavigateDirection_FirstChild);
         child != nullptr && (size_t) elements.size() < elementLimit;
         child = client.navigate (child, NavigateDirection_NextSibling))
        walk (client, child, depth + 1, elements);
}

// The first element in tree order with the name.
HUIANODE find (Client& client, HUIANODE node, const juce::String& name, size_t& visited)
{
    if (++visited > elementLimit)
        return nullptr;
    // The name must match exactly, including case. The element is tested before its children, so a
    // parent wins over a descendant of the same name.
    if (const auto own = client.property (node, UIA_NamePropertyId, "Name"); own.has_value() && *own == name)
        return node;
    for (auto* child = client.navigate (node, NavigateDirection_FirstChild); child != nullptr;
         child = client.navigate (child, NavigateDirection_NextSibling))
        if (auto* found = find (client, child, name, visited))
            return found;
    return nullptr;
}

// Runs a pattern call on the named element's pattern.
template <typename PatternCall>
juce::var workPattern (HWND window, const juce::String& name, PATTERNID id, const char* patternName,
                       PatternCall&& patternCall)
{
    // Declared first so that it outlives the nodes and the pattern used below. "done" starts as
    // false and changes only if the pattern call is reached.
    Client client;
    auto result = juce::var (new juce::DynamicObject());
    auto* fields = result.getDynamicObject();
    fields->setProperty ("done", false);

    auto* root = client.windowNode (window);
    size_t visited = 0;
    auto* element = root != nullptr ? find (client, root, name, visited) : nullptr;
    // The error is given only when no call failed on the way. Otherwise the element may exist
    // behind a failed navigation, and the lists in the report say what went wrong.
    if (root != nullptr && element == nullptr && !client.anyOutcome())
        fields->setProperty ("error", "no element named " + name);

    if (element != nullptr)
    {
        if (auto* pattern = client.pattern (element, id, patternName))
        {
            fields->setProperty ("done", patternCall (client, pattern));
            client.release (pattern);
        }
        else if (!client.anyOutcome())
            fields->setProperty ("error", name + " has no " + patternName + " pattern");
    }
    // Comes after the pattern's release, so a failure there is reported too, even next to "done":
    // true.
    client.addOutcomes (result);
    return result;
}
} // namespace

HWND findPluginWindow (HWND hostWindow, const juce::String& pluginModuleName)
{
    struct Search
    {
        // GetModuleHandleW finds a module only if the process has already loaded it, and takes no
        // reference to it.
        HINSTANCE module;
        HWND found;
    } search{GetModuleHandleW (pluginModuleName.toWideCharPointer()), nullptr};
    // The test of the host window matters: given a null parent, EnumChildWindows goes through the
    // top-level windows of the desktop instead.
    if (search.module == nullptr || hostWindow == nullptr)
        return nullptr;

    // Visits nested children as well as direct ones. The callback captures nothing, as a plain
    // function pointer is required, so its state travels through the LPARAM. Returning FALSE stops
    // at the first match.
    EnumChildWindows (
        hostWindow,
        [] (HWND child, LPARAM context) -> BOOL
        {
            auto& s = *reinterpret_cast<Search*> (context);
            if ((HINSTANCE) GetClassLongPtrW (child, GCLP_HMODULE) != s.module)
                return TRUE;
            s.found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM> (&search));
    return search.found;
}

// If the window gives no root node, "elements" is an empty array.
juce::var readTree (HWND window)
{
    Client client;
    juce::Array<juce::var> elements;
    if (auto* root = client.windowNode (window))
        walk (client, root, 0, elements);

    auto result = juce::var (new juce::DynamicObject());
    result.getDynamicObject()->setProperty ("elements", elements);
    client.addOutcomes (result);
    return result;
}

// The pattern call's own success becomes "done"; a failure is listed under the name given here.
juce::var invoke (HWND window, const juce::String& name)
{
    return workPattern (window, name, UIA_InvokePatternId, "Invoke",
                        [] (Client& client, HUIAPATTERNOBJECT pattern)
                        {
                            return client.call ("InvokePattern_Invoke", api().invokePattern,
                                                [&] { return api().invokePattern (pattern); });
                        });
}

// The number is handed on as it is, with no check against the element's range, so a refusal by the
// element shows up in "failed".
juce::var setRangeValue (HWND window, const juce::String& name, double value)
{
    return workPattern (window, name, UIA_RangeValuePatternId, "RangeValue",
                        [value] (Client& client, HUIAPATTERNOBJECT pattern)
                        {
                            return client.call ("RangeValuePattern_SetValue", api().setRangeValue,
                                                [&] { return api().setRangeValue (pattern, value); });
                        });
}
} // namespace uiaclient
