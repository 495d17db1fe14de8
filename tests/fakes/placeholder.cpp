// Fakes are added beside this file.
