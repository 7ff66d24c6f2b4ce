-- Run by Ardour's Lua tool (ardour7-lua, ardour8-lua): ArdourAutomation.lua <session-folder> <session-name> <VST3|LV2> <step start> <step end>
-- Creates a session on the dummy audio backend with one stereo bus: Ardour's own sine generator (700 Hz,
-- -50 dBFS) into Corvalis, whose Effect is automated from 0 dB to +20 dB between the two sample
-- positions. A short recording of silence on a track gives the session the range that the exporter
-- renders. Saves the session and reports what it built.
local folder, name, format = arg[1], arg[2], arg[3]
local stepStart, stepEnd = tonumber(arg[4]), tonumber(arg[5])
local seconds = 3

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no dummy audio backend")
backend:set_device_name("Silence")

local session = create_session(folder, name, 48000)
assert(session, "cannot create the session")
print(string.format("block size: %d", session:get_block_size()))

-- Ardour's Lua bindings cannot make a session range; the first recording makes one.
local track = session:new_audio_track(1, 2, nil, 1, "Silence", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
session:maybe_enable_record(false)
session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
sleep(0.5)
session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
for _ = 1, 300 do
  if not session:transport_rolling() and session:locations():session_range_location() then break end
  sleep(0.1)
end
session:disable_record(false, false)
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
local range = session:locations():session_range_location()
assert(range, "the recording made no session range")
range:set(Temporal.timepos_t(0), Temporal.timepos_t(seconds * 48000))

local bus = session:new_audio_route(2, 2, nil, 1, "Tone", ARDOUR.PresentationInfo.Flag.AudioBus,
                                    ARDOUR.PresentationInfo.max_order):front()
assert(bus, "cannot add a bus")

local generator = ARDOUR.LuaAPI.new_luaproc(session, "SinGen")
assert(not generator:isnil(), "Ardour's sine generator is missing")
assert(bus:add_processor_by_index(generator, 0, nil, true) == 0, "cannot insert the generator")
ARDOUR.LuaAPI.set_processor_param(generator, 0, 700)
ARDOUR.LuaAPI.set_processor_param(generator, 1, -50)

local pluginType = format == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local plugin = ARDOUR.LuaAPI.new_plugin(session, "Corvalis", pluginType, "")
assert(not plugin:isnil(), "Corvalis (" .. format .. ") is not among the plug-ins Ardour found")
assert(bus:add_processor_by_index(plugin, 1, nil, true) == 0, "cannot insert Corvalis")
print(string.format("plug-in: %s", plugin:display_name()))

-- Effect's automation control, found by its name: a VST3 parameter and an LV2 control port are both
-- plug-in automation, by the parameter's or the port's index.
local automatable = plugin:to_insert():to_automatable()
local effect
for id = 0, 31 do
  local control = automatable:automation_control(Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, id), false)
  if not control:isnil() and control:name() == "Effect" then
    effect = control
    break
  end
end
assert(effect and not effect:isnil() and not effect:alist():isnil(), "Effect cannot be automated")

-- 0 dB up to the step, +20 dB from its end; the list holds values in the host's own units.
local list, descriptor = effect:alist(), effect:desc()
local function effectValue(db)
  return descriptor.lower + (db + 20) / 40 * (descriptor.upper - descriptor.lower)
end
list:add(Temporal.timepos_t(0), effectValue(0), false, true)
list:add(Temporal.timepos_t(stepStart), effectValue(0), false, true)
list:add(Temporal.timepos_t(stepEnd), effectValue(20), false, true)
list:add(Temporal.timepos_t(seconds * 48000), effectValue(20), false, true)
effect:set_automation_state(ARDOUR.AutoState.Play)
print(string.format("automation points: %d", list:size()))

session:save_state("", false, false, false, false, false)
close_session()
print("saved")
