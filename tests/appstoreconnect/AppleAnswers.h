/*
 * Provides fixed JSON bodies that can be served or decoded as they stand. The error bodies differ
 * in the members they carry, so a reader cannot count on id, detail, source, links or meta, and
 * status is a string, not a number. The two lists hold records whose order or date text misleads:
 * the first app info is not the live one, and by instant the dated versions run 3.0 (08:00Z), 3.1
 * (08:30Z), 3.2 (09:10Z), although 01:10-08:00 sorts before 01:30-07:00 as text.
 */
#pragma once
// App Store Connect answers in the shapes Apple documents, as literal JSON: error bodies, an app
// whose app infos hold a live and an editable record, versions dated in different offsets.
#include <QByteArray>

namespace appleanswers {

// Error answers in the shape App Store Connect documents: an "errors" array of objects with
// id, status, code, title, detail and sometimes source or links.
inline const QByteArray kAgreementsMissing = R"({
  "errors" : [ {
    "id" : "2f7c1c56-3b4e-4b33-9e36-5d0c8a7b6f21",
    "status" : "403",
    "code" : "FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED",
    "title" : "A required agreement is missing or has expired.",
    "detail" : "This request requires an in-effect agreement that has not been signed or has expired.",
    "links" : {
      "see" : "/business"
    }
  } ]
})";
// The parameter at fault appears twice in different forms: source.parameter has the full query
// name, filter[emaill], while the detail quotes only the part in brackets. This body has neither
// links nor meta.
inline const QByteArray kInvalidFilter = R"({
  "errors" : [ {
    "id" : "c3b8e7f0-96d4-4e0a-8a53-0f7a2d5c1e44",
    "status" : "400",
    "code" : "PARAMETER_ERROR.INVALID",
    "title" : "A parameter has an invalid value",
    "detail" : "'emaill' is not a valid filter type",
    "source" : {
      "parameter" : "filter[emaill]"
    }
  } ]
})";
// In a raw string the \n in the detail stays a backslash and an n, which the JSON parser turns
// into a line break. In an ordinary literal it would become a real line break inside a JSON
// string, and the body would no longer parse. The associatedErrors object is empty, so a reader
// has to cope with meta that names no further errors.
inline const QByteArray kStateConflict = R"({
  "errors" : [ {
    "id" : "9a1e4d2b-0c6f-4f7e-b2a8-71d3e5c9f0aa",
    "status" : "409",
    "code" : "STATE_ERROR.ENTITY_STATE_INVALID",
    "title" : "The request cannot be fulfilled because of the state of another resource.",
    "detail" : "appStoreVersions with id '8f2b6c1e-5d4a-4e3b-9c7d-1a2b3c4d5e6f' is not in valid state.\nThis resource cannot be edited at this time",
    "meta" : {
      "associatedErrors" : { }
    }
  } ]
})";
// Shares status 403 with the missing agreement above, so the status cannot tell the two apart and
// only the code does. It has no id, and neither source nor links.
inline const QByteArray kRoleForbidden = R"({
  "errors" : [ {
    "status" : "403",
    "code" : "FORBIDDEN_ERROR",
    "title" : "This request is forbidden for security reasons",
    "detail" : "The API key in use does not allow this request"
  } ]
})";
// The detail is several sentences long and ends in a web address, so it shows what happens to a
// message that is shown in full. The status is 401, unlike the 403 answers, where the key is known
// but may not do what was asked.
inline const QByteArray kUnauthorized = R"({
  "errors" : [ {
    "status" : "401",
    "code" : "NOT_AUTHORIZED",
    "title" : "Authentication credentials are missing or invalid.",
    "detail" : "Provide a properly configured and signed bearer token, and make sure that it has not expired. Learn more about Generating Tokens for API Requests https://developer.apple.com/go/?id=api-generating-tokens"
  } ]
})";
// The detail names the resource type and id in single quotes, which need no escaping in JSON.
inline const QByteArray kNotFound = R"({
  "errors" : [ {
    "status" : "404",
    "code" : "NOT_FOUND",
    "title" : "The specified resource does not exist",
    "detail" : "There is no resource of type 'apps' with id '1234'"
  } ]
})";
// There is no detail here, so a message has to be taken from the title. The code is
// FORBIDDEN_ERROR with a dotted ending, so an exact comparison with the plain FORBIDDEN_ERROR of
// kRoleForbidden does not match it, while a prefix test matches both.
inline const QByteArray kTitleOnly = R"({"errors":[{"status":"403","code":"FORBIDDEN_ERROR.CONTRACT_NOT_VALID","title":"The contract is not valid."}]})";

// An app's app infos while new metadata is being prepared: the editable record listed first,
// the live one second.
inline const QByteArray kTwoAppInfos = R"({
  "data" : [ {
    "type" : "appInfos",
    "id" : "4b0b7d7e-2f1a-4b6c-9d3e-8f7a6b5c4d3e",
    "attributes" : {
      "appStoreState" : "PREPARE_FOR_SUBMISSION",
      "state" : "PREPARE_FOR_SUBMISSION",
      "appStoreAgeRating" : "FOUR_PLUS",
      "brazilAgeRating" : null,
      "brazilAgeRatingV2" : null,
      "kidsAgeBand" : null
    },
    "relationships" : {
      "app" : { "links" : { "self" : "https://api.appstoreconnect.apple.com/v1/appInfos/4b0b7d7e-2f1a-4b6c-9d3e-8f7a6b5c4d3e/relationships/app" } }
    },
    "links" : { "self" : "https://api.appstoreconnect.apple.com/v1/appInfos/4b0b7d7e-2f1a-4b6c-9d3e-8f7a6b5c4d3e" }
  }, {
    "type" : "appInfos",
    "id" : "e1d2c3b4-a596-4877-8c6d-5e4f3a2b1c0d",
    "attributes" : {
      "appStoreState" : "READY_FOR_SALE",
      "state" : "READY_FOR_DISTRIBUTION",
      "appStoreAgeRating" : "FOUR_PLUS",
      "brazilAgeRating" : null,
      "brazilAgeRatingV2" : "L",
      "kidsAgeBand" : null
    },
    "relationships" : {
      "app" : { "links" : { "self" : "https://api.appstoreconnect.apple.com/v1/appInfos/e1d2c3b4-a596-4877-8c6d-5e4f3a2b1c0d/relationships/app" } }
    },
    "links" : { "self" : "https://api.appstoreconnect.apple.com/v1/appInfos/e1d2c3b4-a596-4877-8c6d-5e4f3a2b1c0d" }
  } ],
  "links" : { "self" : "https://api.appstoreconnect.apple.com/v1/apps/1480007919/appInfos?limit=10" },
  "meta" : { "paging" : { "total" : 2, "limit" : 10 } }
})";


// Versions created around a change of offset (01:30-07:00 is 08:30Z, 01:10-08:00 is 09:10Z), one
// in UTC, one with a date that does not read and one without.
inline const QByteArray kVersionsAcrossOffsetChange = R"({
          "data" : [ {
            "type" : "appStoreVersions", "id" : "v-summer",
            "attributes" : { "platform" : "IOS", "versionString" : "3.1", "appStoreState" : "REPLACED_WITH_NEW_VERSION",
                             "appVersionState" : "REPLACED_WITH_NEW_VERSION", "createdDate" : "2023-11-05T01:30:00-07:00" }
          }, {
            "type" : "appStoreVersions", "id" : "v-winter",
            "attributes" : { "platform" : "IOS", "versionString" : "3.2", "appStoreState" : "READY_FOR_SALE",
                             "appVersionState" : "READY_FOR_DISTRIBUTION", "createdDate" : "2023-11-05T01:10:00-08:00" }
          }, {
            "type" : "appStoreVersions", "id" : "v-utc",
            "attributes" : { "platform" : "IOS", "versionString" : "3.0", "createdDate" : "2023-11-05T08:00:00.000Z" }
          }, {
            "type" : "appStoreVersions", "id" : "v-unreadable",
            "attributes" : { "platform" : "IOS", "versionString" : "0.1", "createdDate" : "sometime" }
          }, {
            "type" : "appStoreVersions", "id" : "v-undated",
            "attributes" : { "platform" : "IOS", "versionString" : "0.0" }
          } ],
          "links" : { "self" : "https://api.appstoreconnect.apple.com/v1/apps/1480007919/appStoreVersions" }
        })";

} // namespace appleanswers
