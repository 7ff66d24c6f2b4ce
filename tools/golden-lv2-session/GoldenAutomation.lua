-- Run by Ardour's Lua tool (ardour7-lua, ardour8-lua): GoldenAutomation.lua <session-folder> <session-name> <step start> <step end>
-- Makes the session in which a user of 1.0.2's LV2 drew Effect: a bus with Ardour's sine generator (700 Hz,
-- -50 dBFS) into Corvalis (LV2), whose Effect property is automated from 0 dB to +20 dB between the two
-- sample positions and plays; a short recording of silence on a track gives the session the range the
-- exporter renders. Saves the session and reports the lane's points.
local folder, name = arg[1], arg[2]
local stepStart, stepEnd = tonumber(arg[3]), tonumber(arg[4])
local seconds = 3

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no dummy audio backend")
backend:set_device_name("Silence")

local session = create_session(folder, name, 48000)
assert(session, "cannot create the session")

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

local plugin = ARDOUR.LuaAPI.new_plugin(session, "Corvalis", ARDOUR.PluginType.LV2, "")
assert(not plugin:isnil(), "Ardour cannot load Corvalis (LV2)")
assert(bus:add_processor_by_index(plugin, 1, nil, true) == 0, "cannot insert Corvalis")

-- 1.0.2's LV2 had Effect as a property, which Ardour automates under its URI.
local automatable = plugin:to_insert():to_automatable()
local effect
for parameter in automatable:all_automatable_params():iter() do
  local control = automatable:automation_control(parameter, false)
  if not control:isnil() and control:name() == "property-urn:hollowbeam:corvalis:EFFECT" then
    effect = control
  end
end
assert(effect and not effect:alist():isnil(), "Effect is no property Ardour can automate")

local list = effect:alist()
list:add(Temporal.timepos_t(0), 0, false, true)
list:add(Temporal.timepos_t(stepStart), 0, false, true)
list:add(Temporal.timepos_t(stepEnd), 20, false, true)
list:add(Temporal.timepos_t(seconds * 48000), 20, false, true)
effect:set_automation_state(ARDOUR.AutoState.Play)
for event in list:events():iter() do
  print(string.format("point: %d %g", event.when:samples(), event.value))
end

session:save_state("", false, false, false, false, false)
close_session()
print("saved")
