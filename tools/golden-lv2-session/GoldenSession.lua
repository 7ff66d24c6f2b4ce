-- Run by ardour7-lua: GoldenSession.lua <session-folder> <session-name> <preset label>
-- Records two seconds of the dummy backend's sweep onto a stereo track, inserts Corvalis (LV2) on it with
-- the given user preset loaded, and saves: the plug-in's state in the session is then what its LV2 saved.
local folder, name, label = arg[1], arg[2], arg[3]

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no dummy audio backend")
backend:set_device_name("Sine Sweep Swell")

local session = create_session(folder, name, 48000)
assert(session, "cannot create the session")
local track = session:new_audio_track(2, 2, nil, 1, "Signal", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
session:maybe_enable_record(false)
session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
sleep(2)
session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
local playlist = track:to_track():playlist()
for _ = 1, 300 do
  if not session:transport_rolling() and playlist:region_list():size() > 0 then break end
  sleep(0.1)
end
assert(playlist:region_list():size() == 1, "the recording did not land in the playlist")
session:disable_record(false, false)
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)

-- The region one second in, without fades, as the other session tests place theirs.
local lead, length = 48000, 0
for region in playlist:region_list():iter() do
  region:to_audioregion():set_fade_in_active(false)
  region:to_audioregion():set_fade_out_active(false)
  region:set_position(Temporal.timepos_t(lead))
  length = region:length():samples()
end
session:locations():session_range_location():set(Temporal.timepos_t(0), Temporal.timepos_t(lead + length))

local processor = ARDOUR.LuaAPI.new_plugin(session, "Corvalis", ARDOUR.PluginType.LV2, "")
assert(not processor:isnil(), "Ardour cannot load Corvalis (LV2)")
assert(track:add_processor_by_index(processor, 0, nil, true) == 0, "cannot insert Corvalis")
local plugin = processor:to_insert():plugin(0)
local preset = plugin:preset_by_label(label)
assert(preset, "no preset labelled " .. label)
assert(plugin:load_preset(preset), "Ardour could not load the preset " .. label)

session:save_state("", false, false, false, false, false)
print(string.format("recorded frames: %d", length))
close_session()
