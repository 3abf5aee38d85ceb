#!/usr/bin/env python3
"""Builds the bundled sample catalogue (resources/sample): catalogue.json, generated posters,
link pages, a tiny MP4 and HLS stream, and a live-TV playlist. Deterministic; run once and
commit the output. Needs ffmpeg.

Records name bundled files as "mirvo-sample:/<file>"; the app rewrites that to a file URL of its
copy in the app home when it seeds the store."""

import json
import os
import random
import shutil
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "sample")
FILES = os.path.join(ROOT, "files")
S = "mirvo-sample:/"
ALPHABET = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"
rng = random.Random(5)


def push_id(ms):
    head = ""
    for _ in range(8):
        head = ALPHABET[ms % 64] + head
        ms //= 64
    return head + "".join(rng.choice(ALPHABET) for _ in range(12))


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args], check=True)


AR_NOUNS = ["البحر", "الليل", "المدينة", "الصحراء", "القلب", "الحلم", "الظل", "النهر", "الجبل",
            "القمر"]
AR_FORMS = ["سر {}", "نداء {}", "حكاية {}", "رحلة إلى {}", "عودة {}"]
EN_ADJ = ["Silent", "Broken", "Golden", "Last", "Hidden", "Crimson", "Endless", "Midnight",
          "Wild", "Frozen"]
EN_NOUN = ["Harbor", "Signal", "Empire", "Garden", "Frontier", "Echo", "Voyage", "Horizon"]
IN_WORDS = ["Dil", "Safar", "Raaz", "Sapna", "Rang", "Zindagi", "Dosti", "Junoon"]
IN_FORMS = ["{} Express", "{} Ki Kahani", "{} Returns", "Mera {}"]
# Every category's term, as the whole value and as the beginning of a longer one.
GENRES = ["اكشن", "كوميدي", "خيال علمي", "كرتون", "رعب", "رومنسي", "اكشن مغامرة",
          "كوميديا سوداء", "خيال", "كرتون عائلي", "رعب نفسي", "رومنسية", "دراما", "جريمة"]
AR_DESC = ["قصة مشوقة تدور أحداثها في {}، حيث يواجه الأبطال ماضيهم.",
           "بين {} والذكريات، تبدأ رحلة لا تشبه أي رحلة أخرى.",
           "عائلة صغيرة تكتشف سرا قديما يغير حياتها في {}."]
EN_DESC = ["A crew chases a signal across {} and finds more than they bargained for.",
           "Two strangers cross paths in {} on the longest night of the year.",
           "An old map leads a family back to {} and to a secret it kept."]
TAGS = ["HD", "جديد", "مترجم", "حصري"]


def pages():
    """Link pages: the first stream link in the page is what link resolution takes."""
    os.makedirs(os.path.join(FILES, "pages"), exist_ok=True)
    bodies = {
        "watch-mp4.html": [S + "media/film.mp4"],
        "watch-hls.html": [S + "media/hls/index.m3u8", S + "media/film.mp4"],
        "watch-bars.html": [S + "media/bars.mp4"],
        "moved.html": [],
    }
    for name, links in bodies.items():
        anchors = "\n".join(f'    <p><a href="{u}">{u}</a></p>' for u in links)
        text = anchors or "    <p>This page has moved.</p>"
        with open(os.path.join(FILES, "pages", name), "w", encoding="utf-8") as f:
            f.write(f"<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>{name}</title>"
                    f"</head>\n<body>\n{text}\n</body>\n</html>\n")


def film_links():
    choice = rng.sample(["watch-mp4.html", "watch-hls.html", "watch-bars.html", "moved.html"], 3)
    links = [S + "pages/" + c for c in choice]
    if rng.random() < 0.3:  # a link the resolver skips
        links.insert(0, "https://drive.google.com/file/d/sample")
    return ",".join(links)


def record(i, title, lang, genre, series, desc):
    r = {"title": title, "poster": S + f"posters/{i:03d}.jpg", "desc": desc,
         "rate": f"{rng.randint(40, 95) / 10:.1f}", "trail": "".join(
             rng.choice(ALPHABET[1:]) for _ in range(11)),
         "type": genre, "year": str(rng.randint(1998, 2025)), "lang": lang}
    if series:
        r["model"] = series
        r["lnks"] = [film_links() for _ in range(rng.randint(2, 6))]
    else:
        if i % 5 != 0:  # films without "model" are films too
            r["model"] = "movie"
        r["lnks"] = [film_links()]
    if i % 3 == 0:
        r["tag"] = TAGS[i % len(TAGS)]
    return r


def catalogue():
    entries = []
    for k, (form, noun) in enumerate((f, n) for f in AR_FORMS for n in AR_NOUNS):
        lang = "ar" if k % 8 else "ar-eg"
        entries.append((lang, form.format(noun), AR_DESC[k % 3].format(noun)))
    for k, (adj, noun) in enumerate((a, n) for a in EN_ADJ for n in EN_NOUN[:5]):
        lang = "en" if k % 7 else "en-us"
        entries.append((lang, f"The {adj} {noun}", EN_DESC[k % 3].format("the " + noun.lower())))
    for k, (form, word) in enumerate((f, w) for f in IN_FORMS for w in IN_WORDS[:6]):
        lang = "in" if k % 6 else "in-hi"
        entries.append((lang, form.format(word), EN_DESC[k % 3].format("the streets of Mumbai")))
    for lang, title in [("fr", "Le Dernier Été"), ("tr", "Sessiz Liman"), ("ko", "Blue Hour"),
                        ("es", "La Casa del Río")]:
        entries.append((lang, title, EN_DESC[0].format("the coast")))
    rng.shuffle(entries)
    home, names = {}, []
    ms = 1_700_000_000_000
    for i, (lang, title, desc) in enumerate(entries):
        series = None
        if i % 4 == 1:
            series = {"en": "series", "en-us": "season", "ar": "series", "ar-eg": "series"}.get(lang, "mini-series")
        genre = GENRES[i % len(GENRES)]
        ms += rng.randint(3_600_000, 90_000_000)
        home[push_id(ms)] = record(i, title, lang, genre, series, desc)
        names.append(title)
    featured = {}
    for n, key in enumerate(list(home)[-12::4]):
        featured[f"m{n + 1}"] = dict(home[key])
    return {"Home": home,
            "Banner": {"apk": True, "mkc": S + "tv/channels.m3u", "movies": featured},
            "Names": names}


def media(count):
    os.makedirs(os.path.join(FILES, "media", "hls"), exist_ok=True)
    os.makedirs(os.path.join(FILES, "posters"), exist_ok=True)
    os.makedirs(os.path.join(FILES, "tv"), exist_ok=True)
    enc = ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-profile:v", "baseline", "-crf", "32",
           "-g", "24", "-movflags", "+faststart"]
    ffmpeg("-f", "lavfi", "-i", "testsrc2=s=320x180:r=24", "-t", "4", *enc,
           os.path.join(FILES, "media", "film.mp4"))
    ffmpeg("-f", "lavfi", "-i", "smptebars=s=320x180:r=24", "-t", "3", *enc,
           os.path.join(FILES, "media", "bars.mp4"))
    ffmpeg("-i", os.path.join(FILES, "media", "film.mp4"), "-c", "copy", "-f", "hls",
           "-hls_time", "1", "-hls_list_size", "0", "-hls_playlist_type", "vod",
           "-hls_segment_filename", os.path.join(FILES, "media", "hls", "seg%02d.ts"),
           os.path.join(FILES, "media", "hls", "index.m3u8"))
    font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
    ffmpeg("-f", "lavfi", "-i", "gradients=s=120x180:n=4:speed=0.7:seed=7:r=1",
           "-vf", f"drawtext=fontfile={font}:text='MIRVO %{{eif\\:n\\:d\\:3}}':fontsize=16:"
                  "fontcolor=white@0.85:x=(w-tw)/2:y=h-30",
           "-frames:v", str(count), "-start_number", "0", "-q:v", "7",
           os.path.join(FILES, "posters", "%03d.jpg"))
    for n, colour in enumerate(["0xC0392B", "0x2980B9", "0x27AE60", "0x8E44AD"], 1):
        ffmpeg("-f", "lavfi", "-i", f"color=c={colour}:s=64x64", "-frames:v", "1",
               os.path.join(FILES, "tv", f"logo{n}.png"))
    channels = [("Mirvo One", "media/hls/index.m3u8"), ("Mirvo Bars", "media/bars.mp4"),
                ("قناة ميرفو", "media/film.mp4"), ("Mirvo, Classics", "media/hls/index.m3u8")]
    with open(os.path.join(FILES, "tv", "channels.m3u"), "w", encoding="utf-8") as f:
        f.write("#EXTM3U\n")
        for n, (name, path) in enumerate(channels, 1):
            f.write(f'#EXTINF:-1 tvg-logo="{S}tv/logo{n}.png" group-title="Sample",{name}\n'
                    f"{S}{path}\n")


def main():
    if os.path.isdir(ROOT):
        shutil.rmtree(ROOT)
    os.makedirs(FILES)
    pages()
    data = catalogue()
    media(len(data["Home"]))
    with open(os.path.join(ROOT, "catalogue.json"), "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=1, sort_keys=False)
        f.write("\n")
    print(f"{len(data['Home'])} records written to {os.path.normpath(ROOT)}", file=sys.stderr)


if __name__ == "__main__":
    main()
