-- Run by Ardour's Lua tool (ardour7-lua, ardour8-lua): ArdourReopen.lua <session-folder> <session-name>
-- Opens a saved session, reports the plug-in on its "Signal" track and saves the session again, so that the
-- plug-in's state is what the installed build makes of what it restored.
local folder, name = arg[1], arg[2]

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no dummy audio backend")
backend:set_device_name("Silence")

local session = load_session(folder, name)
assert(session, "cannot open the session")
local track = session:route_by_name("Signal")
assert(not track:isnil(), "the track is gone")
local plugin = track:nth_plugin(0)
assert(not plugin:isnil(), "the plug-in is gone")
print(string.format("reopened plug-in: %s", plugin:display_name()))
-- Let the plug-in play a few cycles, as an open session does, before saving.
sleep(0.5)
session:save_state("", false, false, false, false, false)
print("saved")
close_session()
