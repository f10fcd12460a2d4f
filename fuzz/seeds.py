#!/usr/bin/env python3
"""Turns answers captured from the stand-in into the committed seed corpora.

Run the stand-in's tests with QM_CAPTURE_ANSWERS=<folder> (the stand-in keeps every JSON answer
there, one folder per route), then: fuzz/seeds.py <folder>. Each seed is the answer type's
selector byte followed by the body; a few small, distinct bodies are kept per route. The saved-copy
seeds are the same bodies with their keys in field-name form, as the response cache writes them.
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PER_ROUTE = 4
MAX_BYTES = 12000
MAX_LEN = 65000  # below the fuzz run's -max_len

# route folder -> (target, selector), selectors in the order of the target's decoder list
ROUTES = {
    "GET_api_v1_user": ("account", 0),
    "GET_api_v1_auth_providers": ("account", 2),
    "POST_api_v1_auth_social_exchange": ("account", 3),
    "GET_api_v1_apps": ("apps", 0),
    "GET_api_v1_apps_:": ("apps", 1),
    "POST_api_v1_apps_:_refresh": ("apps", 1),
    "GET_api_v1_keywords": ("research", 0),
    "GET_api_v1_keywords_suggestions": ("research", 1),
    "POST_api_v1_keywords_resolve": ("research", 2),
    "GET_api_v1_keyword-lists": ("lists", 0),
    "GET_api_v1_keyword-lists_:": ("lists", 1),
    "GET_api_v1_apps_:_keyword-history": ("history", 0),
    "PUT_api_v1_apps_:_keyword-history_note": ("history", 1),
    "GET_api_v1_reverse-lookup": ("reverselookup", 0),
    "GET_api_v1_apps_:_ranking-keywords": ("reverselookup", 1),
    "POST_api_v1_reverse-lookup_deepen": ("reverselookup", 2),
    "GET_api_v1_apps_:_optimize": ("optimizer", 0),
    "GET_api_v1_apps_:_optimize_analyze": ("optimizer", 1),
    "PUT_api_v1_apps_:_optimize": ("optimizer", 2),
    "GET_api_v1_dashboard": ("dashboard", 0),
    "GET_api_v1_icon-generator": ("icons", 0),
    "GET_api_v1_icon-generator_:": ("icons", 1),
    "POST_api_v1_icon-generator": ("icons", 1),
    "GET_asc_v1_apps": ("appstoreconnect", 0),
    "GET_asc_v1_apps_:_analyticsReportRequests": ("appstoreconnect", 1),
    "GET_asc_v1_appStoreVersions_:_appStoreVersionLocalizations": ("appstoreconnect", 2),
    "GET_asc_v1_appInfos_:_appInfoLocalizations": ("appstoreconnect", 2),
    "GET_asc_v1_apps_:_appInfos": ("appstoreconnect", 3),
    "GET_asc_v1_apps_:_appAvailabilityV2": ("appstoreconnect", 4),
    "POST_asc_v1_analyticsReportRequests": ("appstoreconnect", 5),
    "GET_asc_v1_apps_:_appStoreVersions": ("appstoreconnect", 6),
    "GET_asc_v2_appAvailabilities_:_territoryAvailabilities": ("appstoreconnect", 7),
    "GET_api_v1_settings_integrations": [("appstoreconnect", 9), ("onboarding", 2)],
    # the feedback inbox and its setup
    "GET_api_v1_inbox_inboxes": ("feedback", 0),
    "GET_api_v1_inbox_threads": ("feedback", 1),
    "GET_api_v1_inbox_threads_:": ("feedback", 2),
    "PATCH_api_v1_inbox_threads_:": ("feedback", 2),
    "POST_api_v1_inbox_threads_:_messages": ("feedback", 2),
    "POST_api_v1_inbox_threads_:_review-request": ("feedback", 2),
    "POST_api_v1_inbox_threads_:_spam": ("feedback", 3),
    "DELETE_api_v1_inbox_threads_:": ("feedback", 3),
    "GET_api_v1_inbox_unread-count": ("feedback", 4),
    "POST_api_v1_feedback-prompt_dismiss": ("feedback", 5),
    "GET_api_v1_inbox_setup": ("feedback", 6),
    "POST_api_v1_inbox_inboxes": ("feedback", 7),
    "POST_api_v1_inbox_inboxes_:_rotate-key": ("feedback", 8),
    "POST_api_v1_inbox_inboxes_:_verify": ("feedback", 9),
    "PATCH_api_v1_inbox_inboxes_:": ("feedback", 10),
    "GET_api_v1_inbox_inboxes_:_integration-prompts": ("feedback", 11),
    "POST_api_v1_inbox_inboxes_:_identity-secret": ("feedback", 12),
    "DELETE_api_v1_inbox_inboxes_:_identity-secret": ("feedback", 12),
    "POST_api_v1_inbox_inboxes_:_webhook-test": ("feedback", 13),
    "DELETE_api_v1_inbox_inboxes_:": ("feedback", 14),
    # analytics: what every page shares
    "GET_api_v1_analytics_:_header": ("analytics_data", 0),
    "GET_api_v1_analytics_:_options": ("analytics_data", 1),
    "GET_api_v1_analytics_:_views": ("analytics_data", 2),
    "POST_api_v1_analytics_:_views": ("analytics_data", 3),
    "PATCH_api_v1_analytics_:_views_:": ("analytics_data", 3),
    "POST_api_v1_analytics_:_views_:_pin": ("analytics_data", 3),
    "DELETE_api_v1_analytics_:_views_:_pin": ("analytics_data", 3),
    "DELETE_api_v1_analytics_:_views_:": ("analytics_data", 4),
    "DELETE_api_v1_analytics_:_alerts_:": ("analytics_data", 4),
    "GET_api_v1_analytics_apps": ("analytics_data", 5),
    "POST_api_v1_analytics_enable": ("analytics_data", 6),
    # analytics pages
    "GET_api_v1_analytics_:_events": ("analytics_events", 0),
    "GET_api_v1_analytics_:_events_adoption": ("analytics_events", 1),
    "GET_api_v1_analytics_:_events_prop-trend": ("analytics_events", 3),
    "POST_api_v1_analytics_:_alerts": [("analytics_events", 4), ("analytics_setup", 6)],
    "PATCH_api_v1_analytics_:_alerts_:": [("analytics_events", 4), ("analytics_setup", 6)],
    "GET_api_v1_analytics_:_activity": ("analytics_overview", 0),
    "GET_api_v1_analytics_:_views_:_card": ("analytics_overview", 1),
    "GET_api_v1_analytics_:_setup": ("analytics_setup", 0),
    "PATCH_api_v1_analytics_:_settings": ("analytics_setup", 1),
    "DELETE_api_v1_analytics_:_revenue_:": ("analytics_setup", 1),
    "POST_api_v1_analytics_:_revenue_:": ("analytics_setup", 2),
    "POST_api_v1_analytics_:_disable": ("analytics_setup", 3),
    "DELETE_api_v1_analytics_:_users": ("analytics_setup", 4),
    "GET_api_v1_analytics_:_alerts": ("analytics_setup", 5),
    "GET_api_v1_analytics_:_installs": ("analytics_users", 0),
    "GET_api_v1_analytics_:_installs_:": ("analytics_users", 1),
    "GET_api_v1_analytics_:_live": ("analytics_users", 2),
    # account settings
    "GET_api_v1_settings_profile": ("settings", 0),
    "PATCH_api_v1_settings_profile": ("settings", 0),
    "GET_api_v1_settings_notifications": ("settings", 1),
    "PATCH_api_v1_settings_notifications": ("settings", 1),
    "GET_api_v1_referrals": [("settings", 2), ("onboarding", 0)],
    "POST_api_v1_settings_email_verification-notification": ("settings", 3),
    "GET_api_v1_settings_security": ("settings", 4),
    "POST_api_v1_settings_two-factor": ("settings", 5),
    "POST_api_v1_settings_two-factor_confirm": ("settings", 6),
    "POST_api_v1_settings_two-factor_recovery-codes": ("settings", 6),
    "POST_api_v1_settings_two-factor_recovery-codes_regenerate": ("settings", 6),
    # onboarding
    "POST_api_v1_referrals_dismiss-prompt": ("onboarding", 1),
    # the shell and sign-in
    "POST_api_v1_auth_login": ("shell", 0),
    "POST_api_v1_auth_register": ("shell", 1),
    "GET_api_v1_mac_min-version": ("shell", 3),
    "POST_api_v1_auth_handoff": ("shell", 4),
    "POST_api_v1_auth_forgot-password": ("shell", 5),
}
# Apple's error answers of any App Store Connect route, and the backend's of any other
ASC_ERROR = ("appstoreconnect", 8)
BACKEND_ERROR = ("account", 5)
# backend route -> selector of the saved copy in the cache target, and what of the body is saved
SAVED = {
    "GET_api_v1_apps": (0, lambda b: b.get("apps")),
    "GET_api_v1_apps_:": (1, lambda b: b),
    "GET_api_v1_dashboard": (2, lambda b: b),
    "GET_api_v1_icon-generator": (3, lambda b: b),
    "GET_api_v1_apps_:_keyword-history": (4, lambda b: b),
    "GET_api_v1_keyword-lists_:": (5, lambda b: b),
    "GET_api_v1_keyword-lists": (6, lambda b: b),
    "GET_api_v1_keywords": (7, lambda b: b),
    "GET_api_v1_settings_integrations": (8, lambda b: b),
}
# route -> (target, selector, what of the body is kept in field-name form): the saved copies of
# the feedback inbox, the analytics pages and the account settings, and the signed-in user kept
# between runs
SAVED_ELSEWHERE = {
    "GET_api_v1_inbox_inboxes": ("saved_copies", 0, lambda b: b),
    "GET_api_v1_inbox_threads": ("saved_copies", 1, lambda b: b),
    "GET_api_v1_inbox_threads_:": ("saved_copies", 2, lambda b: b),
    "GET_api_v1_analytics_apps": ("saved_copies", 3, lambda b: b),
    "GET_api_v1_analytics_:_views": ("saved_copies", 4, lambda b: b),
    "GET_api_v1_analytics_:_activity": ("saved_copies", 5, lambda b: b),
    "GET_api_v1_analytics_:_views_:_card": ("saved_copies", 6, lambda b: b),
    "GET_api_v1_analytics_:_events": ("saved_copies", 7, lambda b: b),
    "GET_api_v1_analytics_:_events_adoption": ("saved_copies", 8, lambda b: b),
    "GET_api_v1_analytics_:_events_prop-trend": ("saved_copies", 10, lambda b: b),
    "GET_api_v1_settings_notifications": ("saved_copies", 11, lambda b: b),
    "GET_api_v1_referrals": ("saved_copies", 12, lambda b: b),
    "GET_api_v1_settings_security": ("saved_copies", 13, lambda b: b),
    "GET_api_v1_user": ("shell", 2, lambda b: b.get("user")),
}


def camel(key):
    core = key.strip("_")
    if "_" not in core:
        return key
    lead = key[: len(key) - len(key.lstrip("_"))]
    trail = key[len(key.rstrip("_")):]
    pieces = [p for p in core.split("_") if p]
    return lead + pieces[0].lower() + "".join(p[:1].upper() + p[1:].lower() for p in pieces[1:]) + trail


def field_names(value):
    if isinstance(value, dict):
        return {camel(k): field_names(v) for k, v in value.items()}
    if isinstance(value, list):
        return [field_names(v) for v in value]
    return value


def pick(folder):
    bodies = []
    larger = []
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        if len(data) <= MAX_BYTES:
            bodies.append(data)
        elif len(data) < MAX_LEN:
            larger.append(data)
    # A route whose every answer is large still gets its smallest one.
    if not bodies and larger:
        bodies.append(min(larger, key=len))
    bodies.sort(key=len)
    if len(bodies) <= PER_ROUTE:
        return bodies
    step = (len(bodies) - 1) / (PER_ROUTE - 1)
    return [bodies[round(i * step)] for i in range(PER_ROUTE)]


def write(target, selector, route, index, data):
    out = os.path.join(HERE, "corpus", target)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "%02x-%s-%d" % (selector, re.sub(r"[^A-Za-z0-9_-]", "", route), index)), "wb") as f:
        f.write(bytes([selector]) + data)


def main():
    captured = sys.argv[1]
    for folder_name in sorted(os.listdir(captured)):
        folder = os.path.join(captured, folder_name)
        route = folder_name.replace("([_]+)", ":")
        error = route.endswith("_error")
        base = route[: -len("_error")] if error else route
        if error:
            if base.startswith(("GET_asc", "POST_asc")):
                for i, body in enumerate(pick(folder)):
                    write(*ASC_ERROR, base, i, body)
            elif "_api_v1_" in base and "debug" not in base and "test_" not in base:
                for i, body in enumerate(pick(folder)[:2]):
                    write(*BACKEND_ERROR, base + "_error", i, body)
            continue
        if base in ROUTES:
            places = ROUTES[base] if isinstance(ROUTES[base], list) else [ROUTES[base]]
            for target, selector in places:
                for i, body in enumerate(pick(folder)):
                    write(target, selector, base, i, body)
        saved_forms = []
        if base in SAVED:
            saved_forms.append(("cache",) + SAVED[base])
        if base in SAVED_ELSEWHERE:
            saved_forms.append(SAVED_ELSEWHERE[base])
        for target, selector, part in saved_forms:
            for i, body in enumerate(pick(folder)):
                saved = part(json.loads(body))
                if saved is not None:
                    write(target, selector, base, i, json.dumps(field_names(saved), separators=(",", ":")).encode())


if __name__ == "__main__":
    main()
