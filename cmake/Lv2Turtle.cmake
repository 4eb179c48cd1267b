# Mends the Turtle that JUCE writes into the LV2 bundle so that LV2's own checker (lv2_validate)
# finds no error. Run after JUCE's helper has written the files: cmake -DBUNDLE=<dir> -P <this>.
# Every replacement must find its text, so a JUCE update that changes the Turtle fails the build
# instead of shipping unchecked files.

function(greel_replace file from to)
    file(READ "${BUNDLE}/${file}" text)
    string(FIND "${text}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${file}: expected text not found: ${from}")
    endif()
    string(REPLACE "${from}" "${to}" text "${text}")
    file(WRITE "${BUNDLE}/${file}" "${text}")
endfunction()

set(uri "https://pellmore.audio/plugins/qv-greel")

# The default preset stores the program number under a property nothing defines.
file(APPEND "${BUNDLE}/manifest.ttl"
    "<${uri}:Program>\n"
    "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
    "\trdfs:label \"Program\" ;\n"
    "\trdfs:comment \"The number of the plug-in's program a preset selects.\" .\n")

# Checkers do not infer that a plug-in is a project; its maintainer and release need one.
greel_replace(dsp.ttl "\ta lv2:InstrumentPlugin ;" "\ta lv2:InstrumentPlugin , doap:Project ;")

# With no company e-mail JUCE writes an empty address, which readers take as the file itself.
greel_replace(dsp.ttl "\t\tfoaf:mbox <> ;\n" "")

# Port properties belong to ports; on parameters the scale points already carry the choices.
file(READ "${BUNDLE}/dsp.ttl" dsp)
string(REGEX REPLACE "\tlv2:portProperty lv2:enumeration[^;\n]*;\n" "" dsp "${dsp}")
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

# The editor's no-resize hint is a feature and the options interface is extension data.
greel_replace(ui.ttl "\t\tui:noUserResize ,\n" "")
greel_replace(ui.ttl "\t\topts:interface ,\n\t\topts:options ;" "\t\tui:noUserResize ,\n\t\topts:options ;")
