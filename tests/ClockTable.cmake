# The tests that read the clock run again at a table of instants and in the zones farthest east
# and west, under libfaketime (Debian's faketime, which scripts/setup installs): the suite's verdict
# is the same at any hour, on any date and in any zone. Each run starts its process at the instant
# and lets the clock go on from there (the monotonic clock stays the machine's), so a run that
# starts a few seconds before midnight crosses it. Only what reads the clock runs again, each test
# class once an instant with the functions (and rows) that read it, beside the rest of the suite:
# the stand-in's days (its 06:00 check, midnight, month and year ends, a leap day) at the UTC
# instants, the screens' local-time texts in the two zones.
#
# A sanitizer build leaves the table out: its runtime must be the first library loaded.

find_file(QM_LIBFAKETIME NAMES libfaketime.so.1
          PATHS "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/faketime" /usr/lib/x86_64-linux-gnu/faketime /usr/lib/faketime /usr/lib64/faketime
          NO_DEFAULT_PATH)
if(NOT QM_LIBFAKETIME OR CMAKE_BUILD_TYPE STREQUAL "Sanitize")
  if(NOT QM_LIBFAKETIME)
    message(STATUS "libfaketime not found: the tests that read the clock run at the machine's time only (scripts/setup installs it)")
  endif()
  return()
endif()

# name | zone | the instant, as the zone's wall clock reads it (its UTC instant in the comment).
set(qm_clock_instants
  "before-the-check|UTC|2027-03-01 05:59:00"        # a minute before the store's 06:00 check, a month's first day
  "after-the-check|UTC|2027-03-01 06:01:00"         # a minute after it
  "small-hours|UTC|2027-06-15 02:30:00"
  "midday|UTC|2027-06-15 12:00:00"
  "across-midnight|UTC|2027-06-15 23:59:57"
  "month-end|UTC|2027-04-30 23:59:57"                # into May
  "new-year|UTC|2026-12-31 23:59:57"                 # into 2027
  "leap-day|UTC|2028-02-29 05:59:30"                 # before the check on Feb 29 (the store's day is Feb 28)
  "utc+14|Pacific/Kiritimati|2027-03-16 00:30:00"    # 2027-03-15T10:30:00Z, another day there
  "utc-11|Pacific/Pago_Pago|2027-03-14 23:30:00")    # the same instant, the day before there

# qm_clock_test(<area> <short> INSTANTS <name>... ARGS <QtTest argument>...)
# The test class <short> of <area>'s executable, with the arguments (functions, "function:row"),
# as the CTest test "clock/<instant>/<area>/<short>" at each instant named ("all": every one).
function(qm_clock_test area short)
  cmake_parse_arguments(A "" "" "INSTANTS;ARGS" ${ARGN})
  if(NOT TEST "${area}/${short}")
    message(FATAL_ERROR "qm_clock_test: no test ${area}/${short}")
  endif()
  foreach(entry IN LISTS qm_clock_instants)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 zone)
    list(GET fields 2 local)
    if(NOT "all" IN_LIST A_INSTANTS AND NOT name IN_LIST A_INSTANTS)
      continue()
    endif()
    set(test "clock/${name}/${area}/${short}")
    add_test(NAME "${test}" COMMAND "qmtests_${area}" "${short}" ${A_ARGS})
    math(EXPR timeout "300 * ${QUENMOOR_TEST_TIMEOUT_SCALE}")
    set_tests_properties("${test}" PROPERTIES TIMEOUT ${timeout} LABELS "clock;${area}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QM_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts-clock/${name};MALLOC_TRIM_THRESHOLD_=268435456;MALLOC_TOP_PAD_=67108864;LD_PRELOAD=${QM_LIBFAKETIME};FAKETIME=@${local};FAKETIME_DONT_FAKE_MONOTONIC=1;TZ=${zone}")
  endforeach()
endfunction()

set(qm_utc_instants before-the-check after-the-check small-hours midday across-midnight month-end new-year leap-day)
set(qm_zones utc+14 utc-11)

# The stand-in's days: the store's day (its 06:00 check), the analytics' day, the demo's history
# and past days, at the UTC instants; the tests of a relation over the demo at the real today run
# their "the real today" rows (one walk of the demo a class).
set(qm_real_today_store_panels)
foreach(f IN ITEMS summaryIsTheSumOfItsSeriesOverItsStatedDays breakdownAddsUpToItsTotal rateIsItsPartsRatio
                   twoAppsShareAFigureOnlyWhereTheirSeriesDo macAndIPhoneAndIPadMakeAllDevices impactIsItsSeriesSums
                   topListIsSortedByItsFigure reviewIsOfAVersionTheAppHad)
  list(APPEND qm_real_today_store_panels "${f}:the real today")
endforeach()
set(qm_real_today_app_pages)
foreach(f IN ITEMS anAppHasOneOwnership anAppHasOneListOfListingChanges anAppIsLiveWhereItHasAListing aListingReadsTheSameEverywhere
                   aKeywordsBestIsItsHistorysBest listingChangesNameTheirStoresFields anAppsTextsAreItsOwn anAppHasOneReleaseHistory
                   anAppsListingChangesAreItsOwn theOptimizersLiveCopyIsThePage oneIntegrationsLink)
  list(APPEND qm_real_today_app_pages "${f}:the real today")
endforeach()
set(qm_real_today_literal)
foreach(r IN ITEMS "an inbox's rating is its app's" "Revenue's providers are Setup's" "received events follow the payers"
                   "a day is of the days of data" "store downloads follow the country alone" "one list of steps"
                   "store downloads are the store's record" "a stage is a share of the one before" "options count as the reports"
                   "screens come by views" "one window per figure" "retention pools the weeks that show a day")
  list(APPEND qm_real_today_literal "relationHolds:${r}, the real today")
endforeach()

qm_clock_test(server app_detail_routes INSTANTS ${qm_utc_instants} ${qm_zones}
              ARGS rankHistoryCoversTheDaysSinceTracking demoAccountStartsFilled)
qm_clock_test(server keyword_resolve_route INSTANTS ${qm_utc_instants} ${qm_zones} ARGS eachTermOnceInOrderWithStableIds)
qm_clock_test(server store_panel_relations INSTANTS ${qm_utc_instants} ARGS ${qm_real_today_store_panels})
qm_clock_test(server app_page_relations INSTANTS ${qm_utc_instants} ARGS ${qm_real_today_app_pages})
qm_clock_test(server route_time_relations INSTANTS ${qm_utc_instants}
              ARGS "aNewKeywordsCheckIsOneInstant:the real today" "aPastDayReadsTheSameADayLater:the real today")
qm_clock_test(server analytics_literal_relations INSTANTS ${qm_utc_instants} ARGS ${qm_real_today_literal})

# The screens' local-time texts and days, in the two zones and across midnight and the new year.
qm_clock_test(optimizer screen INSTANTS ${qm_zones} across-midnight new-year ARGS texts)
qm_clock_test(appdetail rank_trend_sheet INSTANTS ${qm_zones} across-midnight new-year ARGS serverThenLocalHistory todaysPointShowsWhole)
qm_clock_test(appdetail detail_sheets INSTANTS ${qm_zones} across-midnight new-year ARGS rankTrendShowsTheRowsLocalHistory)
