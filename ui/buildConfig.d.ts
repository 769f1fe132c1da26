export declare const APP_IDENTIFIER: string;
export declare const LIBRARY_DATABASE: string;
export declare const REPOSITORY_URL: string;
