#!/usr/bin/env python3
"""Turns the stretches of kdk-report's JSON (schema 3, docs/report-json.md)
back into one row per day and one row per clock hour of use, and gives each
pool of one key its key's figures.

As a module:  rows = hour_rows(feature)  ->  [("2019-02-14T09", 6), ...]
              rows = day_rows(feature)   ->  [{"date": ..., "peak_in_use": ...}, ...]
              rows = month_rows(feature, report["month_columns"])
                                         ->  [{"month": "2025-01", "peak_in_use": ...}, ...]
As a program: report_json_rows.py REPORT.json (- reads standard input) writes the report with each
feature's "days", "hours" and "months" replaced by "daily", "hourly_peak" and
"monthly" lists of one object per day, per hour and per month (the tests
compare these with figures worked out by hand).
"""
import datetime
import json
import sys

DAY_FIGURES = ("peak_in_use", "licence_hours", "denials", "issued", "queued")


def repeated(items):
    """The values of an array of a stretch: a negative item -n stands for n
    more of the value before it."""
    values = []
    for item in items:
        if item < 0:
            values.extend([values[-1]] * -item)
        else:
            values.append(item)
    return values


def stretch_peaks(stretch):
    """The peak of each hour of an hours stretch, from its first hour on."""
    return repeated(stretch["peak_in_use"])


def hour_rows(feature):
    """(clock hour "YYYY-MM-DDTHH", peak) for every hour with use, in order."""
    rows = []
    for stretch in feature["hours"]:
        first = datetime.datetime.strptime(stretch["from"], "%Y-%m-%dT%H")
        for i, peak in enumerate(stretch_peaks(stretch)):
            if peak:  # 0: an hour without use inside the stretch
                hour = first + datetime.timedelta(hours=i)
                rows.append((hour.strftime("%Y-%m-%dT%H"), peak))
    return rows


def day_rows(feature):
    """One dict per listed day: "date" and the day's figures, in order."""
    rows = []
    for stretch in feature["days"]:
        first = datetime.date.fromisoformat(stretch["from"])
        figures = {name: repeated(stretch[name]) for name in DAY_FIGURES}
        for i in range(len(figures["peak_in_use"])):
            row = {"date": (first + datetime.timedelta(days=i)).isoformat()}
            row.update((name, figures[name][i]) for name in DAY_FIGURES)
            rows.append(row)
    return rows


def month_rows(feature, columns):
    """One dict per month row: its values named by the report's
    "month_columns" ("month" first); none without a period."""
    return [dict(zip(columns, row)) for row in feature["months"] or []]


# The fields of a feature's item that are the key's own, not its pool's.
KEY_FIELDS = ("key", "name", "version", "capacity", "utilisation", "summary")


def with_pool_figures(report):
    """The report with each pool of one key given its key's figures."""
    features = {feature["key"]: feature for feature in report.get("features", [])}
    for pool in report.get("pools", []):
        if len(pool["keys"]) == 1 and "peak_in_use" not in pool:
            key = features[pool["keys"][0]]
            pool.update((name, value) for name, value in key.items() if name not in KEY_FIELDS)
    return report


def with_rows(report):
    """The report with each pool of one key given its key's figures, and
    every object that has "days" and "hours" given "daily" and "hourly_peak"
    in their place (and "monthly" in place of its "months")."""
    def convert(value):
        if isinstance(value, dict):
            value = {key: convert(inner) for key, inner in value.items()}
            if "days" in value and "hours" in value:
                value["daily"] = day_rows(value)
                value["hourly_peak"] = [{"hour": hour, "peak_in_use": peak}
                                        for hour, peak in hour_rows(value)]
                del value["days"], value["hours"]
                if "months" in value:
                    value["monthly"] = month_rows(value, report.get("month_columns", []))
                    del value["months"]
            return value
        if isinstance(value, list):
            return [convert(inner) for inner in value]
        return value
    return convert(with_pool_figures(report))


if __name__ == "__main__":
    if sys.argv[1] == "-":
        report = json.load(sys.stdin)
    else:
        with open(sys.argv[1], encoding="utf-8") as source:
            report = json.load(source)
    json.dump(with_rows(report), sys.stdout, ensure_ascii=False, separators=(",", ":"))
    sys.stdout.write("\n")
