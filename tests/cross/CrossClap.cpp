/*
 * Loads a CLAP module through our CLAP host and turns what its C structures and extensions say
 * into JUCE values. describeClap holds the module and one instance for the length of the call and
 * passes that instance to the report helpers. Their results are copies, so the report outlives the
 * module. A module that doesn't load or start gives an empty var and sets the error, while a
 * missing extension only leaves its part of the report empty or out.
 */
#include "CrossClap.h"

namespace crosshost
{
namespace
{
// A value as the plug-in writes it, empty where it writes none.
juce::String textOf (const clapHost::Instance& instance, clap_id id, double value)
{
    // The temporary string behind c_str() lives until the end of this statement, long enough for
    // fromUTF8 to copy it.
    return juce::String::fromUTF8 (instance.textOf (id, value).value_or ("").c_str());
}

juce::var descriptorReport (const clap_plugin_descriptor& descriptor)
{
    juce::DynamicObject::Ptr report = new juce::DynamicObject();
    report->setProperty ("clapVersion", juce::String (descriptor.clap_version.major) + "." +
                                            juce::String (descriptor.clap_version.minor) + "." +
                                            juce::String (descriptor.clap_version.revision));
    // CLAP lets a plug-in leave some of these null; fromUTF8 makes an empty string of null, so
    // each key is still in the report.
    for (const auto& [name, value] : {std::pair{"id", descriptor.id},
                                      {"name", descriptor.name},
                                      {"vendor", descriptor.vendor},
                                      {"url", descriptor.url},
                                      {"manualUrl", descriptor.manual_url},
                                      {"supportUrl", descriptor.support_url},
                                      {"version", descriptor.version},
                                      {"description", descriptor.description}})
        report->setProperty (name, juce::String::fromUTF8 (value));
    juce::Array<juce::var> features;
    // The list carries no count: it ends at a null entry, and the list pointer itself may be null.
    for (auto* const* feature = descriptor.features; feature != nullptr && *feature != nullptr; ++feature)
        features.add (juce::String::fromUTF8 (*feature));
    report->setProperty ("features", features);
    // The var takes its own reference to the object before the local Ptr lets go of it.
    return report.get();
}

juce::var parameterReport (const clapHost::Instance& instance, const clap_param_info& info)
{
    juce::DynamicObject::Ptr report = new juce::DynamicObject();
    // A var has no unsigned 32-bit type, so an id above 2147483647 shows as negative: 4294967295
    // becomes -1.
    report->setProperty ("id", (int) info.id);
    report->setProperty ("name", juce::String::fromUTF8 (info.name));
    report->setProperty ("module", juce::String::fromUTF8 (info.module));
    report->setProperty ("minimum", info.min_value);
    report->setProperty ("maximum", info.max_value);
    report->setProperty ("default", info.default_value);
    report->setProperty ("flags", (int) info.flags);
    // The plug-in is asked to write the default directly, so its current value isn't touched.
    report->setProperty ("defaultText", textOf (instance, info.id, info.default_value));
    return report.get();
}

juce::var layoutsReport (const clapHost::Instance& instance)
{
    juce::Array<juce::var> layouts;
    const auto* config =
        instance.pluginExtension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    // The layout is zeroed afresh for each index, and one the plug-in declines to fill is skipped.
    for (uint32_t index = 0; config != nullptr && index < config->count (instance.plugin); ++index)
        if (clap_audio_ports_config layout{}; config->get (instance.plugin, index, &layout))
            layouts.add (juce::String::fromUTF8 (layout.name) + ": " +
                         juce::String (layout.main_input_channel_count) + " in, " +
                         juce::String (layout.main_output_channel_count) + " out");
    return layouts;
}

} // namespace

juce::var describeClap (const juce::File& file, juce::String& error)
{
    const clapHost::Module module (file.getFullPathName().toStdString());
    if (module.factory == nullptr)
    {
        error = module.error;
        return {};
    }
    // Declared after the module, so it is destroyed first, while the plug-in's code is still
    // loaded.
    const clapHost::Instance instance (module, sampleRate, (uint32_t) blockSize);
    if (!instance.ready())
    {
        error = "the plug-in did not start";
        return {};
    }

    juce::DynamicObject::Ptr report = new juce::DynamicObject();
    report->setProperty ("plugins", (int) module.factory->get_plugin_count (module.factory));
    // Only the first descriptor is reported; the count above shows whether the module holds
    // others.
    report->setProperty ("descriptor",
                         descriptorReport (*module.factory->get_plugin_descriptor (module.factory, 0)));
    juce::Array<juce::var> parameters;
    for (const auto& info : instance.parameterInfos())
        parameters.add (parameterReport (instance, info));
    report->setProperty ("parameters", parameters);
    report->setProperty ("layouts", layoutsReport (instance));

    const auto* gui = instance.pluginExtension<clap_plugin_gui> (CLAP_EXT_GUI);
    const char* api = nullptr;
    bool floating = true;
    // Without an editor or a preference the report has no windowApi at all, rather than an empty
    // one.
    if (gui != nullptr && gui->get_preferred_api (instance.plugin, &api, &floating))
        report->setProperty ("windowApi", juce::String (api) + (floating ? " (floating)" : ""));
    return report.get();
}

juce::StringArray parameterTexts (const clapHost::Instance& instance)
{
    juce::StringArray texts;
    // Takes the current value, where parameterReport takes the default. A value without text still
    // adds "Name=", so the list keeps one entry for each parameter.
    for (const auto& info : instance.parameterInfos())
        texts.add (juce::String::fromUTF8 (info.name) + "=" +
                   textOf (instance, info.id, instance.value (info.id)));
    return texts;
}

} // namespace crosshost
