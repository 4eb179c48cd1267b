-- Drives Ardour's headless session (ardour7-lua) for the real-DAW test: a session at the given
-- rate with the machine on a MIDI track following the transport and a MIDI region on that track,
-- exported and saved; run again, the saved session reopened and exported. Each step is a process
-- of its own: Ardour 7.3's headless session reads freed memory when it loads a session after
-- closing one (valgrind:
-- Graph::reset_thread_list from AudioEngine::start). Settings come from the environment:
--   GREEL_STEP     "create" or "reopen"
--   GREEL_DIR      private folder for the session and the exports
--   GREEL_RATE     session sample rate
--   GREEL_FORMAT   "VST3" or "LV2"
--   GREEL_PRESET   export preset id (a 32-bit float WAV at the session rate)
--   GREEL_SECONDS  length of the export
--   GREEL_LV2_PRESET  the label of the preset the LV2 takes from its list
local dir = os.getenv ("GREEL_DIR")
local rate = tonumber (os.getenv ("GREEL_RATE"))
local format = os.getenv ("GREEL_FORMAT")
local length = math.floor (tonumber (os.getenv ("GREEL_SECONDS")) * rate)
-- The range starts half a beat in (120 bpm): every beat in it comes after the transport starts.
local start = math.floor (rate / 4)

local function fail (message)
	print ("GREEL-FAIL " .. message)
	os.exit (1)
end

local function export (session, name)
	local e = session:simple_export ()
	e:set_name (name)
	e:set_folder (dir .. "/out")
	e:set_range (start, start + length)
	if not e:set_preset (os.getenv ("GREEL_PRESET")) then fail ("no export preset") end
	if not e:run_export () then fail ("export " .. name) end
end

AudioEngine:set_backend ("None (Dummy)", "", "")

if os.getenv ("GREEL_STEP") == "reopen" then
	local s = load_session (dir .. "/session", "greel")
	if not s then fail ("load_session") end
	print ("GREEL-LOADED")
	export (s, "reopened")
	-- Printed before closing: what the session prints after its last close is lost.
	print ("GREEL-DONE")
	close_session ()
	return
end

local s = create_session (dir .. "/session", "greel", rate)
if not s then fail ("create_session") end

local info
if format == "VST3" then
	info = ARDOUR.LuaAPI.new_plugin_info ("QV Greel", ARDOUR.PluginType.VST3)
else
	info = ARDOUR.LuaAPI.new_plugin_info ("https://pellmore.audio/plugins/qv-greel", ARDOUR.PluginType.LV2)
end
if info:isnil () then fail ("plug-in not found") end

local tracks = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
	ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, info, nil, nil, 1, "Greel",
	ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
-- Ardour connects a new track to the master bus on a thread of its own: a session saved before
-- that reopens with the track unconnected, and silent.
local track = tracks:front ()
local function connected ()
	local out = track:output ()
	return out:audio (0):connected_to ("Master/audio_in 1") and out:audio (1):connected_to ("Master/audio_in 2")
end
for _ = 1, 1000 do
	if connected () then break end
	ARDOUR.LuaAPI.usleep (10000)
end
if not connected () then fail ("track not connected to the master bus") end

-- A MIDI region with the Rim's note (42) on the off-beats 1.5 to 7.5 (960 ticks: half a beat).
-- Ardour 7.3's Lua API creates no MIDI source or region directly, but bouncing nine beats of the
-- still empty track's MIDI without its plug-in makes a whole-file region, which takes the notes.
local region = track:bounce_range (0, math.floor (9 * rate / 2), ARDOUR.InterThreadInfo (),
	ARDOUR.LuaAPI.nil_proc (), false, "offbeats", "offbeats")
if region:isnil () or region:to_midiregion ():isnil () then fail ("no MIDI region") end
local model = region:to_midiregion ():midi_source (0):model ()
local notes = model:new_note_diff_command ("off-beats")
for beat = 1, 7 do
	notes:add (ARDOUR.LuaAPI.new_noteptr (0, Temporal.Beats (beat, 960), Temporal.Beats (0, 480), 42, 100))
end
model:apply_command (s, notes)
track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false)
if track:playlist ():n_regions () ~= 1 then fail ("region not on the track") end

local proc = track:nth_plugin (0)
if proc:isnil () then fail ("no plug-in on the track") end
print ("GREEL-LATENCY " .. proc:signal_latency ())

-- The test's settings: the kick alone, short, without greels, hard left; the Rim short and hard
-- right. LV2 takes them as a preset from its list, the one labelled GREEL_LV2_PRESET (its parameters
-- are not control ports), VST3 as parameters in the host's order (nine, then eight a track: tune, decay, tone, level, pan, mute, solo, sound).
local plugin = proc:to_insert ():plugin (0)
if format == "LV2" then
	local preset = plugin:preset_by_label (os.getenv ("GREEL_LV2_PRESET"))
	if not preset or not plugin:load_preset (preset) then fail ("preset") end
else
	local values = { [2] = 0, [10] = 0, [13] = 0, [16] = 0.5 }
	for t = 1, 3 do values[9 + 8 * t + 5] = 1 end
	local rim = 9 + 8 * 6
	values[rim + 1], values[rim + 4], values[rim + 7] = 0, 1, 0.5
	for index, value in pairs (values) do ARDOUR.LuaAPI.set_processor_param (proc, index, value) end
end

-- Saved before exporting: Ardour 7.3 corrupts its heap now and then when saving after an export.
s:save_state ("", false, false, false, false, false)
export (s, "first")
print ("GREEL-DONE")
close_session ()
