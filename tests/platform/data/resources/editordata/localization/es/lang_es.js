var lang = "es";
