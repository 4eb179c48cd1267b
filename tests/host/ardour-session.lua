-- Drives Ardour's headless session (ardour7-lua) for the real-DAW tests: a session at the given
-- rate with the machine on a MIDI track following the transport, in one of several scenes, played
-- from the timeline's start and exported (or, for a loop, recorded, since an export never loops);
-- run again, the saved session reopened and played again. Each step is a process of its own:
-- Ardour 7.3's headless session reads freed memory when it loads a session after closing one
-- (valgrind: Graph::reset_thread_list from AudioEngine::start). Settings come from the environment:
--   GREEL_STEP     "create" or "reopen"
--   GREEL_SCENE    "steady"     a MIDI region of Rim notes on the off-beats, played and reopened
--                  "tempo"      a tempo map: 120 bpm, 100 from bar 3 (beat 8), 125 from its last beat
--                  "ramp"       120 bpm, ramping down to 80 over bar 2 (beats 4 to 8), then 80
--                  "automation" a lane that mutes the kick from 1.75 s
--                  "loop"       the region, and a loop over bar 2 (beats 4 to 8) recorded for
--                               more than two passes when the session is reopened
--   GREEL_DIR      private folder for the session and the exports
--   GREEL_RATE     session sample rate
--   GREEL_FORMAT   "VST3" or "LV2"
--   GREEL_PRESET   export preset id (a 32-bit float WAV at the session rate)
--   GREEL_SECONDS  how long each take plays
--   GREEL_LV2_PRESET  the label of the preset the LV2 takes from its list
-- Every line of ours starts with GREEL- and goes out at once: a crash cannot swallow it.
io.stdout:setvbuf ("no")

local dir = os.getenv ("GREEL_DIR")
local rate = tonumber (os.getenv ("GREEL_RATE"))
local format = os.getenv ("GREEL_FORMAT")
local scene = os.getenv ("GREEL_SCENE")
local length = math.floor (tonumber (os.getenv ("GREEL_SECONDS")) * rate)

local function fail (message)
	print ("GREEL-FAIL " .. message)
	os.exit (1)
end

local function waitFor (what, condition)
	for _ = 1, 3000 do
		if condition () then return end
		ARDOUR.LuaAPI.usleep (10000)
	end
	fail (what)
end

local function export (session, name)
	local e = session:simple_export ()
	e:set_name (name)
	e:set_folder (dir .. "/out")
	e:set_range (0, length)
	if not e:set_preset (os.getenv ("GREEL_PRESET")) then fail ("no export preset") end
	if not e:run_export () then fail ("export " .. name) end
	print ("GREEL-EXPORTED " .. name)
end

local function locate (s, at)
	s:request_locate (at, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
	waitFor ("locate", function () return s:transport_sample () == at and not s:transport_rolling () end)
end

-- Loops over the loop range with the capture track recording, for more than two passes; prints
-- the take's regions (one a pass, all from one source file) once it is on disk.
local function recordLoop (s)
	local capture = s:route_by_name ("Capture"):to_track ()
	local loop = s:locations ():auto_loop_location ()
	if not loop then fail ("no loop range") end
	local loopStart, loopEnd = loop:start ():samples (), loop:_end ():samples ()
	local earlier, regions = {}, 0
	for r in capture:playlist ():region_list ():iter () do earlier[r:source (0):name ()] = true; regions = regions + 1 end
	if capture:rec_enable_control ():get_value () ~= 1 then fail ("capture track not armed") end
	-- An LV2 tells its latency only once it has run: a take recorded before Ardour has taken it
	-- into account lands off its place around the seams.
	local machine = s:route_by_name ("Greel"):nth_plugin (0)
	waitFor ("the machine's latency", function () return machine:signal_latency () == math.floor (0.0015 * rate + 0.5) end)
	ARDOUR.LuaAPI.usleep (500000)
	locate (s, loopStart)
	s:maybe_enable_record (false)
	s:request_play_loop (true, true)
	local passes, last = 0, loopStart
	waitFor ("two passes", function ()
		local now = s:transport_sample ()
		if now < last then passes = passes + 1 end
		last = now
		return passes >= 2 and now >= loopStart + (loopEnd - loopStart) / 2
	end)
	s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	waitFor ("take on disk", function () return not s:transport_rolling () and capture:playlist ():n_regions () > regions end)
	print (string.format ("GREEL-LOOP %d %d", loopStart, loopEnd))
	for r in capture:playlist ():region_list ():iter () do
		if not earlier[r:source (0):name ()] then
		print (string.format ("GREEL-TAKE %d %d %d %s", r:position ():samples (), r:start ():samples (),
			r:length ():samples (), r:source (0):name ()))
		end
	end
end

AudioEngine:set_backend ("None (Dummy)", "", "")

if os.getenv ("GREEL_STEP") == "reopen" then
	local path = dir .. "/session/greel.ardour"
	if scene == "loop" then
		-- Ardour 7.3's Lua API cannot make a range the loop: the saved range is made one here.
		local file = io.open (path)
		local xml = file:read ("a")
		file:close ()
		xml = xml:gsub ('(name="GreelLoop"[^>]-flags=")IsRangeMarker"', '%1IsAutoLoop"')
		file = io.open (path, "w")
		file:write (xml)
		file:close ()
	end
	local s = load_session (dir .. "/session", "greel")
	if not s then fail ("load_session") end
	print ("GREEL-LOADED")
	if scene == "loop" then
		recordLoop (s)
	else
		export (s, "reopened")
	end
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

local track = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
	ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, info, nil, nil, 1, "Greel",
	ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
-- Ardour connects a new track to the master bus on a thread of its own: a session saved before
-- that reopens with the track unconnected, and silent.
waitFor ("track not connected to the master bus", function ()
	local out = track:output ()
	return out:audio (0):connected_to ("Master/audio_in 1") and out:audio (1):connected_to ("Master/audio_in 2")
end)

if scene == "steady" or scene == "loop" then
	-- A MIDI region with the Rim's note (42) on the off-beats 0.5 to 7.5 (960 ticks: half a beat).
	-- Ardour 7.3's Lua API creates no MIDI source or region directly, but bouncing nine beats of
	-- the still empty track's MIDI without its plug-in makes a whole-file region, which takes the
	-- notes.
	local region = track:bounce_range (0, math.floor (9 * rate / 2), ARDOUR.InterThreadInfo (),
		ARDOUR.LuaAPI.nil_proc (), false, "offbeats", "offbeats")
	if region:isnil () or region:to_midiregion ():isnil () then fail ("no MIDI region") end
	local model = region:to_midiregion ():midi_source (0):model ()
	local notes = model:new_note_diff_command ("off-beats")
	for beat = 0, 7 do
		notes:add (ARDOUR.LuaAPI.new_noteptr (0, Temporal.Beats (beat, 960), Temporal.Beats (0, 480), 42, 100))
	end
	model:apply_command (s, notes)
	track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false)
	if track:playlist ():n_regions () ~= 1 then fail ("region not on the track") end
end

local proc = track:nth_plugin (0)
if proc:isnil () then fail ("no plug-in on the track") end
print ("GREEL-LATENCY " .. proc:signal_latency ())

-- The test's settings: the kick alone, short, without greels, hard left; the Rim short and hard
-- right. LV2 takes them as a preset from its list, the one labelled GREEL_LV2_PRESET (its
-- parameters are no control ports), VST3 as parameters in the host's order (nine, then eight a
-- track: tune, decay, tone, level, pan, mute, solo, sound).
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

if scene == "tempo" then
	local map = Temporal.TempoMap.fetch_writable ()
	map:set_tempo (Temporal.Tempo (100, 100, 4), Temporal.timepos_t.from_ticks (Temporal.ticks_per_beat * 8))
	map:set_tempo (Temporal.Tempo (125, 125, 4), Temporal.timepos_t.from_ticks (Temporal.ticks_per_beat * 11))
	Temporal.TempoMap.update (map)
elseif scene == "ramp" then
	local map = Temporal.TempoMap.fetch_writable ()
	-- A point ramps towards the next one only once that exists and it is told to.
	local ramp = map:set_tempo (Temporal.Tempo (120, 120, 4), Temporal.timepos_t.from_ticks (Temporal.ticks_per_beat * 4))
	map:set_tempo (Temporal.Tempo (80, 80, 4), Temporal.timepos_t.from_ticks (Temporal.ticks_per_beat * 8))
	if not map:set_ramped (ramp, true) then fail ("no ramp") end
	Temporal.TempoMap.update (map)
end

-- Where the host's beats fall, by its own tempo map: the grid every hit is measured against.
local beats = {}
for beat = 0, 64 do
	local at = Temporal.timepos_t.from_ticks (Temporal.ticks_per_beat * beat):samples ()
	if at >= length then break end
	table.insert (beats, tostring (at))
end
print ("GREEL-BEATS " .. table.concat (beats, " "))

if scene == "automation" then
	-- Ardour automates the LV2's parameters as properties (lanes "property-<URI>:<id>") and the
	-- VST3's as parameters, named as the machine names them.
	local wanted = format == "LV2" and "property-https://pellmore.audio/plugins/qv-greel:mute0" or "Kick mute"
	local mute
	for p in proc:to_automatable ():all_automatable_params ():iter () do
		local control = proc:to_automatable ():automation_control (p, false)
		if not control:isnil () and control:name () == wanted then mute = control end
	end
	if not mute then fail ("no automation lane for the kick's mute") end
	-- The LV2's lane is a float to Ardour, which would ramp between the points: a step it is.
	local list = mute:alist ()
	list:set_interpolation (Evoral.InterpolationStyle.Discrete)
	list:add (Temporal.timepos_t (0), 0, false, true)
	list:add (Temporal.timepos_t (math.floor (1.75 * rate)), 1, false, true)
	mute:set_automation_state (ARDOUR.AutoState.Play)
	print ("GREEL-AUTOMATION " .. mute:name ())
end

if scene == "loop" then
	-- The machine's track recorded onto a track of its own while the transport loops.
	local capture = s:new_audio_track (2, 2, nil, 1, "Capture", ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true):front ()
	-- Ardour connects a new track's input to the system's capture ports and its output to the
	-- master bus on a thread of its own: only once it has are they set as the take needs (a
	-- capture port in the way misaligns the take; its monitoring on the master doubles the sound).
	local input, output = capture:input (), capture:output ()
	waitFor ("capture track not auto-connected", function () return output:audio (1):connected_to ("Master/audio_in 2") end)
	input:disconnect_all (nil)
	output:disconnect_all (nil)
	for c = 0, 1 do input:audio (c):connect ("Greel/audio_out " .. (c + 1)) end
	waitFor ("capture track not connected to the machine's track alone", function ()
		return input:audio (1):connected_to ("Greel/audio_out 2") and not input:audio (0):connected_to ("system:capture_1")
			and not output:audio (0):connected_to ("Master/audio_in 1")
	end)
	-- Arming is a realtime operation: the session is saved once it has happened.
	capture:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	waitFor ("capture track not armed", function () return capture:rec_enable_control ():get_value () == 1 end)
	local loop = s:locations ():add_range (Temporal.timepos_t (2 * rate), Temporal.timepos_t (4 * rate))
	loop:set_name ("GreelLoop")
end

-- Saved before playing: Ardour 7.3 corrupts its heap now and then when saving after an export.
s:save_state ("", false, false, false, false, false)
print ("GREEL-SAVED")
if scene ~= "loop" then export (s, "first") end
print ("GREEL-DONE")
close_session ()
