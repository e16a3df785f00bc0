/* A DLL whose .def forwards one export that sorts between two of its own: the linker stores the
   forwarder text among the export names. Built by build_sample_dll.sh with forwarder_dll.def. */
int __cdecl Start(void) { return 1; }
int __cdecl alpha(void) { return 2; }
int __cdecl beta(void) { return 3; }
