#pragma once
// Literal answers of the optimizer's three requests, as the backend writes them.
#include <QByteArray>

namespace fixtures {

inline const QByteArray analysisJson = R"({
  "store": "ios",
  "fields": {
    "title": {"value": "Photo Editor", "length": 12, "limit": 30, "over": false},
    "subtitle": {"value": "Filters & Effects", "length": 17, "limit": 30, "over": false},
    "keywords": {"value": "photo,collage", "length": 13, "limit": 100, "over": false}
  },
  "indexed_words": ["photo", "editor", "filters", "effects", "collage"],
  "duplicates": ["photo"],
  "ignored": ["&"],
  "coverage": [
    {"term": "photo editor", "status": "covered", "missing_words": [], "popularity": 61,
     "popularity_source": "apple", "difficulty": 70, "in_listing": true, "position": 12,
     "history": [3, null, 5], "placement": "title", "mentions": 0},
    {"term": "collage maker", "status": "partial", "missing_words": ["maker"],
     "demand": {"band": 3, "label": "Medium"}}
  ],
  "covered_count": 1,
  "partial_count": 1,
  "total_count": 2,
  "suggestions": ["maker"],
  "suggestion_details": [{"word": "maker", "count": 1, "keywords": ["collage maker"]}]
})";

inline QByteArray optimizeJson(const QByteArray &analysis = analysisJson)
{
    return R"({
  "tracked_app": {"id": 7, "name": "Snapper", "icon_url": "https://example.com/i.png", "country": "us",
                  "itunes_id": 123456789, "platform": "ios", "store_id": "123456789"},
  "country": "us",
  "markets": [{"code": "us", "name": "United States", "keyword_count": 2, "has_draft": true},
              {"code": "jp", "name": "Japan", "keyword_count": 0, "has_draft": false}],
  "metadata": {"title": "Photo Editor", "subtitle": "Filters & Effects", "keywords": "photo,collage"},
  "live": {"title": "Photo Editor", "subtitle": "Old subtitle", "keywords": "photo", "synced_at": "2025-03-05T10:00:00Z",
           "stale": true, "store_title": "Photo Editor Pro"},
  "analysis": )" + analysis + R"(,
  "target_count": 2,
  "history": {"status": "on", "past_terms": [{"term": "photo maker", "locale": "en-US", "versions": 3}]},
  "mac_listing": "universal"
})";
}

// The least an optimizer answer needs: no markets, live copy, history or mac_listing.
inline const QByteArray minimalOptimizeJson = R"({
  "tracked_app": {"id": 7, "name": "Snapper", "country": "de"},
  "metadata": {},
  "analysis": {"fields": {"title": {"value": "", "length": 0, "limit": 30, "over": false},
                          "subtitle": {"value": "", "length": 0, "limit": 30, "over": false}},
               "indexed_words": [], "duplicates": [], "ignored": [], "coverage": [],
               "covered_count": 0, "partial_count": 0, "total_count": 0, "suggestions": []},
  "target_count": 0
})";

} // namespace fixtures
