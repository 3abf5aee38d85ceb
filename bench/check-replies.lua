-- wrk script: counts replies whose body is not exactly one of the URLs the writer of
-- bench_stream_server puts in the served file (see kStreamURLs there); a redirect (302) must also
-- name that same URL in its Location field.
local urls = {
  ["http://tv.example/live/channel-two/index.m3u8"] = true, -- the file's first content
  ["http://tv.example/a.m3u8"] = true,
  ["http://tv.example/live/channel-two/index.m3u8?token=0123456789abcdef0123456789abcdef"] = true,
  ["http://tv.example/c"] = true,
  ["http://tv.example/very/long/path/to/a/stream/that/goes/on/and/on/and/on/playlist.m3u8?a=1&b=2&c=3&d=4&e=5&f=6&g=7&h=8&i=9&j=10&k=11&l=12&m=13&n=14&o=15&p=16"] = true,
}
local threads = {}
function setup(thread)
  table.insert(threads, thread)
end
function init(args)
  good, bad = 0, 0
end
function response(status, headers, body)
  local whole = urls[body] and (status == 200 or (status == 302 and headers["Location"] == body))
  if whole then good = good + 1 else bad = bad + 1 end
end
function done(summary, latency, requests)
  local g, b = 0, 0
  for _, t in ipairs(threads) do
    g = g + t:get("good"); b = b + t:get("bad")
  end
  io.write(string.format("replies checked: %d whole URLs, %d torn or wrong\n", g, b))
end
