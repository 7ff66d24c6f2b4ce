-- Ardour's Lua session tool, given a folder for a scratch session: Ardour looks up Corvalis (VST3) among
-- the plug-ins it found, says where it found it, and loads it into the session.
-- Usage: ardour8-lua (or ardour7-lua) ArdourFindsCorvalis.lua FOLDER
local folder = arg[1]
local session = create_session(folder, "find", 48000)
assert(session, "cannot create a session")
local info = ARDOUR.LuaAPI.new_plugin_info("Corvalis", ARDOUR.PluginType.VST3)
assert(not info:isnil(), "Corvalis is not among the plug-ins Ardour found")
print("path: " .. info.path)
local plugin = ARDOUR.LuaAPI.new_plugin(session, "Corvalis", ARDOUR.PluginType.VST3, "")
assert(not plugin:isnil(), "Ardour cannot load Corvalis")
print("loaded: " .. plugin:to_insert():plugin(0):name())
close_session()
