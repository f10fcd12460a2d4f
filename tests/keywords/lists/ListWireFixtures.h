#pragma once
// A keyword list detail as the backend sends it: an App Store row with a source and ranking apps,
// a pending row without a store, and a Google Play row with a demand band and a null popularity.
#include <QByteArray>

namespace listfixtures {
inline const QByteArray kDetailWire = R"({
  "list": {"id": 7, "name": "Launch", "country": "us"},
  "keywords": [
    {"keyword": {"id": 17, "term": "habit tracker"}, "country": "us", "pending": false, "popularity": 48,
     "popularity_source": "asa", "difficulty": 61, "results_count": 212, "platform": "ios",
     "apps_in_ranking": [{"itunes_id": 100, "name": "Streaks", "icon_url": "https://example.test/a.png", "rating": 4.8}]},
    {"keyword": {"id": 18, "term": "habit app"}, "country": "gb", "pending": true, "results_count": 0},
    {"keyword": {"id": 19, "term": "focus"}, "country": "us", "pending": false, "results_count": 40,
     "platform": "android", "demand": {"band": 3, "label": "Moderate"}, "popularity": null}
  ],
  "storefronts": [{"code": "us", "name": "United States"}, {"code": "gb", "name": "United Kingdom"}]
})";
} // namespace listfixtures
