-- Run by Ardour's Lua tool (ardour7-lua, ardour8-lua): ArdourSession.lua <session-folder> <session-name> <effect dB> <tone index> <seconds>
-- Creates a session on the dummy audio backend, records the backend's generated test signal onto a
-- stereo track, inserts Corvalis (VST3) on the track with the given Effect and Tone, saves, closes,
-- reopens the session and reports what the reopened session holds.
local folder, name = arg[1], arg[2]
local effect, tone, seconds = tonumber(arg[3]), tonumber(arg[4]), tonumber(arg[5])

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no dummy audio backend")
-- A sine sweep whose level swells and fades: every band, loud and quiet.
backend:set_device_name("Sine Sweep Swell")

local session = create_session(folder, name, 48000)
assert(session, "cannot create the session")

local track = session:new_audio_track(2, 2, nil, 1, "Signal", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
assert(track, "cannot add an audio track")

-- Record the generated signal.
track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
session:maybe_enable_record(false)
session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
sleep(seconds)
session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)

-- The transport stops and the recording lands in the playlist a moment later (longer on a busy machine).
local playlist = track:to_track():playlist()
for _ = 1, 300 do
  if not session:transport_rolling() and playlist:region_list():size() > 0 then break end
  sleep(0.1)
end
assert(playlist:region_list():size() == 1, "the recording did not land in the playlist")
session:disable_record(false, false)
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)

-- The recorded region plays as recorded: no fade in or out at its ends, and one second into the
-- session, so that the transport's start has passed before it plays.
local lead = 48000
local length = 0
for region in playlist:region_list():iter() do
  region:to_audioregion():set_fade_in_active(false)
  region:to_audioregion():set_fade_out_active(false)
  region:set_position(Temporal.timepos_t(lead))
  length = region:length():samples()
end
print(string.format("recorded frames: %d", length))
session:locations():session_range_location():set(Temporal.timepos_t(0), Temporal.timepos_t(lead + length))

local plugin = ARDOUR.LuaAPI.new_plugin(session, "Corvalis", ARDOUR.PluginType.VST3, "")
assert(not plugin:isnil(), "Corvalis is not among the plug-ins Ardour scanned")
assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "cannot insert Corvalis")

-- The host sees the plug-in's normalised values: Effect -20..20 dB, Tone 0..6.
ARDOUR.LuaAPI.set_processor_param(plugin, 0, (effect + 20) / 40)
ARDOUR.LuaAPI.set_processor_param(plugin, 3, tone / 6)

session:save_state("", false, false, false, false, false)
close_session()

-- Reopen, and report what came back.
session = load_session(folder, name)
assert(session, "cannot reopen the session")
track = session:route_by_name("Signal")
assert(not track:isnil(), "the track is gone")
local reopened = track:nth_plugin(0)
assert(not reopened:isnil(), "the plug-in is gone")
print(string.format("reopened plug-in: %s", reopened:display_name()))
for index = 0, 3 do
  print(string.format("reopened parameter %d: %.6f", index, ARDOUR.LuaAPI.get_processor_param(reopened, index)))
end
print(string.format("reopened regions: %d", track:to_track():playlist():region_list():size()))
close_session()
