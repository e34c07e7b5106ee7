// The shared library App is assembled from the layer libraries; this unit only gives it a version mark.
extern "C" const char* kestrune_app_version() { return "0.1.0"; }
