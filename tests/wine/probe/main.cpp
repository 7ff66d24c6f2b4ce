// corvalis-wine-probe: a Windows host for the Wine tests. It loads the Windows modules as a Windows DAW does
// (the VST3 through JUCE's hosting and its bare factory, the CLAP through our CLAP host) and prints what it
// saw as one JSON object; the tests on the Linux side hold the expectations.
//
//   corvalis-wine-probe describe BUNDLE
//   corvalis-wine-probe factory BUNDLE
//   corvalis-wine-probe render BUNDLE|MODULE.clap INPUT.wav OUTPUT.wav [options]   (see RenderCommand.h)
//   corvalis-wine-probe editor BUNDLE LEFT TOP [--mta]   (an interactive session: see EditorSession.h)
//   corvalis-wine-probe describe-clap MODULE.clap
//   corvalis-wine-probe clap-editor MODULE.clap LEFT TOP [--scale S]   (an interactive session: see
//                                                                        ClapEditorSession.h)
#include "ClapEditorSession.h"
#include "CrossClap.h"
#include "EditorSession.h"
#include "RenderCommand.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <windows.h>

#include <cstdio>

using namespace Steinberg;

namespace
{
// The library inside a bundle: X.vst3 gives X.vst3/Contents/x86_64-win/X.vst3. JUCE's loader takes
// the bundle itself, but LoadLibrary needs this file.
juce::File moduleIn (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
}

using crosshost::put;

juce::var object()
{
    return crosshost::newObject();
}

// 32 hex digits and the terminating null make 33. On Windows the SDK lays an ID out as a COM GUID,
// so these digits do not follow the order of the bytes in memory; idBytes reports that order.
juce::String idText (const TUID id)
{
    char text[33]{};
    FUID::fromTUID (id).toString (text);
    return text;
}

juce::String idBytes (const TUID id)
{
    juce::StringArray bytes;
    // The cast to uint8 comes first because TUID holds plain chars: the byte 9A would otherwise
    // turn negative and print as FFFFFF9A. Padding turns the single digit "a" into "0A".
    for (int i = 0; i < 16; ++i)
        bytes.add (juce::String::toHexString ((int) (juce::uint8) id[i]).paddedLeft ('0', 2).toUpperCase());
    return bytes.joinIntoString (" ");
}

// Loads the plug-in through JUCE and reports what a host learns from it without playing audio. On
// failure it sets error and returns an empty var.
juce::var describe (const juce::File& bundle, juce::String& error)
{
    auto loaded = hosting::loadVst3 (bundle, crosshost::sampleRate, crosshost::blockSize);
    if (loaded.instance == nullptr)
    {
        error = loaded.error;
        return {};
    }

    auto& plugin = *loaded.instance;
    const auto description = plugin.getPluginDescription();
    auto report = object();
    put (report, "name", description.name);
    put (report, "vendor", description.manufacturerName);
    put (report, "version", description.version);
    put (report, "category", description.category);
    put (report, "format", description.pluginFormatName);
    put (report, "isInstrument", description.isInstrument);
    put (report, "processorName", plugin.getName());
    put (report, "acceptsMidi", plugin.acceptsMidi());
    put (report, "producesMidi", plugin.producesMidi());
    put (report, "isMidiEffect", plugin.isMidiEffect());

    juce::Array<juce::var> parameters;
    for (auto* parameter : plugin.getParameters())
        parameters.add (parameter->getName (64));
    put (report, "parameters", parameters);
    // The null check matters: with no parameters getLast() is null too, and a missing bypass would
    // then count as the last one.
    put (report, "bypassIsLast",
         plugin.getBypassParameter() != nullptr &&
             plugin.getBypassParameter() == plugin.getParameters().getLast());

    // Asks about a layout with one input and one output bus without applying it, so the questions
    // do not affect one another.
    const auto supports = [&plugin] (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return plugin.checkBusesLayoutSupported (layout);
    };
    using Set = juce::AudioChannelSet;
    auto layouts = object();
    put (layouts, "monoToMono", supports (Set::mono(), Set::mono()));
    put (layouts, "stereoToStereo", supports (Set::stereo(), Set::stereo()));
    put (layouts, "monoToStereo", supports (Set::mono(), Set::stereo()));
    put (report, "layouts", layouts);
    return report;
}

// The module's exports called directly, in the order and as often as a host may call them.
juce::var factory (const juce::File& bundle, juce::String& error)
{
    const auto path = moduleIn (bundle).getFullPathName();
    auto* module = LoadLibraryW (path.toWideCharPointer());
    if (module == nullptr)
    {
        error = "LoadLibrary failed for " + path;
        return {};
    }

    using EntryPoint = bool (*)();
    // GetProcAddress returns a generic function pointer; the step through void* avoids compiler
    // warnings about casting between unrelated function types.
    auto* initDll =
        reinterpret_cast<EntryPoint> (reinterpret_cast<void*> (GetProcAddress (module, "InitDll")));
    auto* exitDll =
        reinterpret_cast<EntryPoint> (reinterpret_cast<void*> (GetProcAddress (module, "ExitDll")));
    auto* getFactory = reinterpret_cast<IPluginFactory*(PLUGIN_API*) ()> (
        reinterpret_cast<void*> (GetProcAddress (module, "GetPluginFactory")));
    if (initDll == nullptr || exitDll == nullptr || getFactory == nullptr)
    {
        error = "the module lacks InitDll, ExitDll or GetPluginFactory";
        return {};
    }

    auto report = object();
    juce::Array<juce::var> entryResults;
    // Two calls in a row, as when two users in one process share the module. Each needs an ExitDll
    // of its own at the end.
    entryResults.add (initDll());
    entryResults.add (initDll());

    auto* factory = getFactory();
    if (factory == nullptr)
    {
        error = "GetPluginFactory returned null";
        return {};
    }
    // This second call also takes the second reference, which the count below and the two releases
    // at the end rely on.
    put (report, "sameFactoryOnSecondCall", getFactory() == factory);
    // Two calls hold two references; one more makes three.
    put (report, "referencesAfterTwoCalls", (int) factory->addRef() - 1);
    // Gives back only the extra reference taken for counting: 3 goes down to 2, and the reported
    // number was 3 - 1 = 2.
    factory->release();

    PFactoryInfo info{};
    factory->getFactoryInfo (&info);
    put (report, "vendor", juce::String (info.vendor));
    put (report, "url", juce::String (info.url));
    put (report, "email", juce::String (info.email));
    put (report, "flags", (int) info.flags);

    juce::Array<juce::var> classes;
    void* factory2Pointer = nullptr;
    // A successful query adds a reference, released after the loop. Without IPluginFactory2 the
    // report carries an empty class list.
    if (factory->queryInterface (IPluginFactory2::iid, &factory2Pointer) == kResultOk)
    {
        auto* factory2 = static_cast<IPluginFactory2*> (factory2Pointer);
        for (int index = 0; index < factory2->countClasses(); ++index)
        {
            PClassInfo2 classInfo{};
            factory2->getClassInfo2 (index, &classInfo);
            auto entry = object();
            put (entry, "cid", idText (classInfo.cid));
            put (entry, "cidBytes", idBytes (classInfo.cid));
            put (entry, "cardinality", (int) classInfo.cardinality);
            put (entry, "category", juce::String (classInfo.category));
            put (entry, "name", juce::String (classInfo.name));
            put (entry, "classFlags", (int) classInfo.classFlags);
            put (entry, "subCategories", juce::String (classInfo.subCategories));
            put (entry, "vendor", juce::String (classInfo.vendor));
            put (entry, "version", juce::String (classInfo.version));
            put (entry, "sdkVersion", juce::String (classInfo.sdkVersion));
            classes.add (entry);
        }
        factory2->release();
    }
    put (report, "classes", classes);

    PClassInfo first{};
    // From here to the end of the function this name hides the helper object(), so new report
    // objects have to be made above.
    void* object = nullptr;
    // The first class is created as a component. If it does not offer IComponent, the fields below
    // are simply absent from the report.
    if (factory->getClassInfo (0, &first) == kResultOk &&
        factory->createInstance (first.cid, Vst::IComponent::iid, &object) == kResultOk)
    {
        auto* component = static_cast<Vst::IComponent*> (object);
        // Started without a host context. Every successful start needs terminate() before the last
        // release, the order VST3 prescribes.
        component->initialize (nullptr);
        TUID controller{};
        if (component->getControllerClassId (controller) == kResultOk)
            put (report, "controllerOfComponent", idText (controller));
        put (report, "eventBusesIn", (int) component->getBusCount (Vst::kEvent, Vst::kInput));
        put (report, "eventBusesOut", (int) component->getBusCount (Vst::kEvent, Vst::kOutput));
        put (report, "audioBusesIn", (int) component->getBusCount (Vst::kAudio, Vst::kInput));
        put (report, "audioBusesOut", (int) component->getBusCount (Vst::kAudio, Vst::kOutput));
        component->terminate();
        component->release();
    }

    // One release for each of the two GetPluginFactory calls. They come before ExitDll, after
    // which the factory must not be used.
    factory->release();
    factory->release();
    entryResults.add (exitDll());
    entryResults.add (exitDll());
    // A third start after the calls have balanced out shows whether the module can be entered
    // again once it was fully shut down.
    entryResults.add (initDll());
    entryResults.add (exitDll());
    // InitDll, InitDll, ExitDll, ExitDll, InitDll, ExitDll.
    put (report, "entryPointResults", entryResults);
    return report;
}

} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // The command and the module path are both required, so args[0] and args[1] exist from here
    // on. Exit code 2 marks wrong usage.
    if (args.size() < 2)
    {
        std::fprintf (stderr,
                      "usage: corvalis-wine-probe describe|factory|render|editor BUNDLE ...\n"
                      "       corvalis-wine-probe render|describe-clap|clap-editor MODULE.clap ...\n");
        return 2;
    }

    // Before JUCE starts, whose own OleInitialize then leaves the thread where it is.
    const auto inMultithreadedApartment = args[0] == "editor" && args.contains ("--mta") &&
                                          SUCCEEDED (CoInitializeEx (nullptr, COINIT_MULTITHREADED));

    // Lives until main returns, so JUCE stays up for the sessions and for every command below.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto command = args[0];
    const juce::File bundle (args[1]);
    // The command and path were copied above, so the indices now start at the command's own
    // arguments: LEFT is args[0] and TOP is args[1].
    args.removeRange (0, 2);

    // The two sessions print their own lines and return the exit code themselves; the other
    // commands fill one report that finish() handles at the end.
    if (command == "editor")
        return runEditorSession (bundle, {args[0].getIntValue(), args[1].getIntValue()},
                                 inMultithreadedApartment);
    if (command == "clap-editor")
    {
        // indexOf gives -1 when the option is absent, and the scale passed on is then 0.0, which
        // the session takes as none given.
        const auto scaleAt = args.indexOf ("--scale");
        return runClapEditorSession (bundle, {args[0].getIntValue(), args[1].getIntValue()},
                                     scaleAt >= 0 ? args[scaleAt + 1].getDoubleValue() : 0.0);
    }

    // Each command below either fills the report or sets the error, and finish() gets both. An
    // unknown command leaves the report empty.
    juce::String error;
    juce::var report;
    if (command == "describe")
        report = describe (bundle, error);
    else if (command == "factory")
        report = factory (bundle, error);
    else if (command == "render")
        report = crosshost::renderCommand (
            [&bundle] (double rate) { return hosting::loadPlugin (bundle, rate, crosshost::blockSize); },
            args, error);
    else if (command == "describe-clap")
        report = crosshost::describeClap (bundle, error);
    else
        error = "unknown command " + command;

    return crosshost::finish ("corvalis-wine-probe", report, error);
}
