# What JUCE writes into the LV2 bundle's Turtle files, set right after it writes them: the plug-in's class
# (hosts sort LV2 plug-ins by it), no maintainer e-mail or homepage while the product has none (JUCE writes
# empty ones, which resolve to the Turtle file itself), and no preset for the plug-in's single unnamed
# program (it would show as a blank line in a host's preset menu), but the factory presets instead. Run with
# cmake -P after JUCE's helper, with -Dbundle=<the .lv2 folder> -Duri=<the plug-in's URI> -Dpresets=<the
# folder with the factory presets' presets.ttl and manifest entries>. It stops the build if JUCE's output is
# not the shape it knows.

function(replace_expected file from to)
    file(READ "${file}" text)
    string(FIND "${text}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${file} is not what JUCE wrote when this step was made: it has no\n${from}")
    endif()
    string(REPLACE "${from}" "${to}" text "${text}")
    file(WRITE "${file}" "${text}")
endfunction()

replace_expected("${bundle}/dsp.ttl" "<${uri}>\n\tui:ui <${uri}:UI> ;\n\ta lv2:Plugin ;\n"
                 "<${uri}>\n\tui:ui <${uri}:UI> ;\n\ta lv2:Plugin , lv2:DynamicsPlugin ;\n")
replace_expected("${bundle}/dsp.ttl" "\t\tfoaf:homepage <> ;\n\t\tfoaf:mbox <> ;\n" "")
replace_expected("${bundle}/manifest.ttl"
    "\n<${uri}:preset1>\n\ta pset:Preset ;\n\tlv2:appliesTo <${uri}> ;\n\trdfs:label \"\" ;\n\tstate:state [ <${uri}:Program> \"0\"^^xsd:int ; ] .\n"
    "")

file(COPY_FILE "${presets}/presets.ttl" "${bundle}/presets.ttl")
file(READ "${presets}/manifest.ttl" entries)
file(APPEND "${bundle}/manifest.ttl" "\n${entries}")
