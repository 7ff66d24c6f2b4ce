-- Run by Ardour's Lua tool (ardour7-lua, ardour8-lua): ArdourReopen.lua <session-folder> <session-name> <route> [<control label> <value>]
-- Opens a saved session and reports its block size, the plug-in on the named track or bus and the values
-- its controls show once it has played a few cycles, as an open session does. Given a control and a
-- value, sets the control to it as a user types a value into it. Saves the session again, so that the
-- plug-in's state is what the installed build makes of what it restored.
local folder, name, route, label, value = arg[1], arg[2], arg[3], arg[4], tonumber(arg[5])

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no dummy audio backend")
backend:set_device_name("Silence")

local session = load_session(folder, name)
assert(session, "cannot open the session")
print(string.format("block size: %d", session:get_block_size()))
local track = session:route_by_name(route)
assert(not track:isnil(), "the route is gone")
local processor = track:nth_plugin(0)
assert(not processor:isnil(), "the plug-in is gone")
print(string.format("reopened plug-in: %s", processor:display_name()))
sleep(0.5)

-- The plug-in's input controls as Ardour's generic editor lists them, by their labels.
local plugin = processor:to_insert():plugin(0)
local labels = {}
for port = 0, plugin:parameter_count() - 1 do
  if plugin:parameter_is_control(port) and plugin:parameter_is_input(port) then
    labels[#labels + 1] = plugin:parameter_label(port)
  end
end
local shown = "shown:"
for n, each in ipairs(labels) do
  shown = shown .. string.format(" %s=%g", each, ARDOUR.LuaAPI.get_processor_param(processor, n - 1))
end
print(shown)

if label then
  local set = false
  for n, each in ipairs(labels) do
    if each == label then
      set = ARDOUR.LuaAPI.set_processor_param(processor, n - 1, value)
    end
  end
  assert(set, "no control labelled " .. label)
  sleep(0.5)
end
session:save_state("", false, false, false, false, false)
print("saved")
close_session()
