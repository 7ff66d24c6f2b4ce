-- Run by Ardour's Lua tool (ardour7-lua, ardour8-lua): ArdourPresets.lua <session-folder> <VST3|LV2> [preset label]
-- Lists the presets Ardour offers for Corvalis in the given format. Given a label, also inserts Corvalis on
-- a bus of a running session, loads every preset in turn as a user picks it from the plug-in's preset menu
-- (reporting the controls after each), then the one labelled, and saves the session, whose plug-in state
-- then holds what the plug-in made of that preset.
local folder, format, label = arg[1], arg[2], arg[3]

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no dummy audio backend")
backend:set_device_name("Silence")
local session = create_session(folder, "presets", 48000)
assert(session, "cannot create the session")

local pluginType = format == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local info = ARDOUR.LuaAPI.new_plugin_info("Corvalis", pluginType)
assert(not info:isnil(), "Corvalis (" .. format .. ") is not among the plug-ins Ardour found")
for preset in info:get_presets(false):iter() do
  print("preset: [" .. preset.label .. "]")
end

if label then
  local bus = session:new_audio_route(2, 2, nil, 1, "Bus", ARDOUR.PresentationInfo.Flag.AudioBus,
                                      ARDOUR.PresentationInfo.max_order):front()
  assert(bus, "cannot add a bus")
  local processor = ARDOUR.LuaAPI.new_plugin(session, "Corvalis", pluginType, "")
  assert(not processor:isnil(), "Ardour cannot load Corvalis")
  assert(bus:add_processor_by_index(processor, 0, nil, true) == 0, "cannot insert Corvalis")

  local plugin = processor:to_insert():plugin(0)
  -- Every preset in turn, as a user picks them from the menu, and the controls Ardour shows after each.
  local controls = 0
  for port = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(port) and plugin:parameter_is_input(port) then controls = controls + 1 end
  end
  for each in info:get_presets(false):iter() do
    assert(plugin:load_preset(each), "Ardour could not load the preset " .. each.label)
    local shown = "applied [" .. each.label .. "]"
    for n = 0, controls - 1 do
      shown = shown .. string.format(" %s=%g", plugin:parameter_label(plugin:nth_parameter(n, true)),
                                     ARDOUR.LuaAPI.get_processor_param(processor, n))
    end
    print(shown)
  end

  local preset = plugin:preset_by_label(label)
  assert(preset, "no preset labelled " .. label)
  assert(plugin:load_preset(preset), "Ardour could not load the preset " .. label)
  session:save_state("", false, false, false, false, false)
  print("saved")
end
close_session()
