#pragma once

// What started a refresh run.
enum class RunTrigger {
    Manual, // the user: 手动 or 立即刷新
    Scheduled, // the interval (or a click on the settings row, a tick at once)
    CatchUp, // a scheduled refresh missed while asleep or offline, made up afterwards
};
