#pragma once
// Registers the funnel, compare and custom funnel pages with the analytics frame.
void registerAnalyticsFunnelPages();
