/* The code part of the version-resource test files: they carry resources and nothing else. */
int calvix_resource_only;
